// libFuzzer target: any bytes as the game's command line (NUL-separated
// arguments). Parsing must run, print help or version, or refuse with one
// printable line and status 2, never crash.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args = {"spaceduel"};
    std::string current;
    for (size_t i = 0; i < size && args.size() < 64; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    if (!current.empty()) args.push_back(current);
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());

    const spaceduel::ParsedCommandLine parsed =
        spaceduel::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    if (parsed.action == spaceduel::CommandAction::Refuse) {
        if (parsed.exitStatus != 2) std::abort();
        if (parsed.text.empty() || parsed.text.back() != '\n') std::abort();
        const std::string line = parsed.text.substr(0, parsed.text.size() - 1);
        if (line.size() > 400) std::abort();  // a quote is at most 40 bytes, each at most \xNN
        for (unsigned char c : line)
            if (c < 0x20 || c > 0x7e) std::abort();
    } else if (parsed.action == spaceduel::CommandAction::Run) {
        const auto& o = parsed.options;
        if (o.scale && (*o.scale < 1 || *o.scale > spaceduel::kMaxScale)) std::abort();
        if (o.noRecord && o.recordFile) std::abort();
    }
    return 0;
}
