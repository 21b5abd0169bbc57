// libFuzzer target: any bytes as a key script or a recording. The reader
// must give keys or one fault, never crash, hang or read out of bounds; a
// fault's message must be one printable line of bounded length.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    spaceduel::KeyScriptTimes times;
    const auto parsed = spaceduel::ParseKeyScript(in, &times);
    if (const auto* err = std::get_if<spaceduel::KeyScriptError>(&parsed)) {
        if (err->line < 1 || err->message.size() > 200) std::abort();
        for (unsigned char c : err->message)
            if (c < 0x20 || c > 0x7e) std::abort();
    } else {
        const auto& keys = std::get<std::vector<spaceduel::ScriptedKey>>(parsed);
        for (size_t i = 1; i < keys.size(); ++i)
            if (keys[i].poll < keys[i - 1].poll) std::abort();  // polls never fall
        if (times.ms.size() != keys.size()) std::abort();
    }
    return 0;
}
