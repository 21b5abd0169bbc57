/*
 * Turns a recording on disk into a list of keys, each with its poll and its time. Checks on the
 * file come first, then the parser, then the merge of two parallel lists, keys and times. The
 * first failure returns with the error set and no keys.
 */
#include "app/watching.h"

#include <filesystem>
#include <fstream>

#include "core/printable_text.h"
#include "platform/key_script.h"

namespace spaceduel {

LoadedRecording LoadRecording(const std::string& path) {
    LoadedRecording loaded;
    std::error_code ec;
    std::ifstream in(path, std::ios::binary);
    if (!in || std::filesystem::is_directory(path, ec)) {
        loaded.error = "cannot read the recording " + PrintableQuote(path);
        return loaded;
    }
    // A file over the bound is refused before a byte of it is read.
    if (const auto size = std::filesystem::file_size(path, ec); !ec && size > uint64_t{kMaxKeyScriptBytes}) {
        loaded.error = "recording " + PrintableQuote(path) + ": " + TooLongMessage();
        return loaded;
    }
    KeyScriptTimes times;
    auto parsed = ParseKeyScript(in, &times);
    if (const auto* err = std::get_if<KeyScriptError>(&parsed)) {
        loaded.error = "recording " + PrintableQuote(path) + " line " + std::to_string(err->line) + ": " + err->message;
        return loaded;
    }
    const auto& keys = std::get<std::vector<ScriptedKey>>(parsed);
    int64_t ms = 0;
    loaded.keys.reserve(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        // The time carries over: 100, -1, 250 become 100, 100, 250. Keys before the first time get
        // 0, and the list of times may be shorter than the keys.
        if (i < times.ms.size() && times.ms[i] >= 0) ms = times.ms[i];
        loaded.keys.push_back({keys[i].poll, keys[i].code, ms});
    }
    loaded.endPolls = times.endPolls > 0 ? times.endPolls : 0;
    return loaded;
}

}  // namespace spaceduel
