// libFuzzer target: any bytes as the settings file. Loading must give
// settings within their ranges and warnings of one printable line each, and
// a save over such a file must keep the file whole.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/settings.h"

namespace {

std::string ScratchPath() {
    static const std::string path = [] {
        char name[] = "/tmp/spaceduel-settings-fuzz-XXXXXX";
        const char* dir = ::mkdtemp(name);
        if (dir == nullptr) std::abort();
        return std::string(dir) + "/settings.ini";
    }();
    return path;
}

bool OnePrintableLine(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c > 0x7e) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = ScratchPath();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    const spaceduel::LoadedSettings loaded = spaceduel::LoadSettings(path);
    const spaceduel::DisplaySettings& d = loaded.settings.display;
    if (d.scale < 0 || d.scale > spaceduel::kMaxScale) std::abort();
    for (const std::string& line : loaded.warnings)
        if (line.empty() || !OnePrintableLine(line)) std::abort();

    const std::string warning = spaceduel::SaveSettings(path, {d.fullscreen, d.scale});
    if (!OnePrintableLine(warning)) std::abort();
    if (warning.empty()) {
        // What was saved reads back as what was saved. (The rest of the file
        // is the player's and is kept as it was: a save that mends a broken
        // display line may let other lines count again, which is right.)
        const spaceduel::LoadedSettings again = spaceduel::LoadSettings(path);
        if (!(again.settings.display == loaded.settings.display)) std::abort();
    }
    return 0;
}
