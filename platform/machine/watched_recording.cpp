#include "platform/machine/watched_recording.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>

#include "core/printable_text.h"

namespace spaceduel {

namespace {

KeyScriptError Unreadable() { return KeyScriptError{0, "read error", true}; }

// The keys of a checked recording, read as they are wanted: the reader holds
// the word it is on, and the time of the last key read.
class StreamedKeys final : public WatchedKeys {
public:
    StreamedKeys(std::unique_ptr<std::ifstream> in, std::string name)
        : in_(std::move(in)), reader_(*in_), name_(std::move(name)) {}

    std::optional<WatchedKey> Next() override {
        const ScriptedKey* key = reader_.Peek();
        if (key == nullptr) {
            SayFault();
            return std::nullopt;
        }
        if (reader_.PeekMs() >= 0) ms_ = reader_.PeekMs();
        const WatchedKey watched{key->poll, key->code, ms_};
        reader_.Take();
        return watched;
    }

private:
    // A fault now was not there when the file was checked: it changed.
    void SayFault() {
        if (!reader_.Fault() || told_) return;
        told_ = true;
        std::fprintf(stderr, "spaceduel: recording %s line %lld: %s; the watching stops there\n", name_.c_str(),
                     static_cast<long long>(reader_.Fault()->line), reader_.Fault()->message.c_str());
        std::fflush(stderr);
    }

    std::unique_ptr<std::ifstream> in_;
    KeyScriptReader reader_;
    std::string name_;
    int64_t ms_ = 0;
    bool told_ = false;
};

}  // namespace

WatchedRecording OpenWatchedRecording(const std::string& path) {
    WatchedRecording opened;
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status) || std::filesystem::is_directory(status)) {
        opened.fault = Unreadable();
        return opened;
    }
    // A pipe would be used up by the check; it is refused before a byte of
    // it is taken.
    if (!std::filesystem::is_regular_file(status)) {
        opened.fault = KeyScriptError{0, "not a regular file (it is read twice, to check it and to play it)"};
        return opened;
    }
    auto in = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!*in) {
        opened.fault = Unreadable();
        return opened;
    }
    // A file over the bound is refused before a byte of it is read.
    if (const auto size = std::filesystem::file_size(path, ec); !ec && size > uint64_t{kMaxKeyScriptBytes}) {
        opened.fault = KeyScriptError{0, TooLongMessage()};
        return opened;
    }
    {
        KeyScriptReader check(*in);
        check.SkipRest();
        if (check.Fault()) {
            opened.fault = *check.Fault();
            return opened;
        }
        opened.endPolls = check.EndPolls() > 0 ? check.EndPolls() : 0;
    }
    in->clear();
    if (!in->seekg(0)) {
        opened.fault = Unreadable();
        return opened;
    }
    opened.keys = std::make_unique<StreamedKeys>(std::move(in), PrintableQuote(path));
    return opened;
}

}  // namespace spaceduel
