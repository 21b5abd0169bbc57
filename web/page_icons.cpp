// spaceduel-page-icons: the page's icons, the game's own (render/ship_icon.h),
// for its manifest and its tab: the scalable one, and the pixels of each
// size asked for, which the page's layout step writes as PNG files.
//
//   spaceduel-page-icons DIR SIZE...   writes DIR/icon.svg and DIR/icon-SIZE.rgba
//
// Run by node at build time. Exit status 0 when every file is written, 1
// with one line when one cannot be, 2 for a bad command line.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "render/ship_icon.h"

using namespace spaceduel;

namespace {

bool Write(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (out) return true;
    std::fprintf(stderr, "spaceduel-page-icons: %s cannot be written\n", path.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: spaceduel-page-icons DIR SIZE...\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::vector<int> sides;
    for (int i = 2; i < argc; ++i) {
        const int side = std::atoi(argv[i]);
        if (side < 1 || side > kLargestIcon || std::to_string(side) != argv[i]) {
            std::fprintf(stderr, "spaceduel-page-icons: no icon of size %s\n", argv[i]);
            return 2;
        }
        sides.push_back(side);
    }
    const std::string svg = ShipIconSvg();
    if (!Write(dir + "/icon.svg", svg.data(), svg.size())) return 1;
    for (int side : sides) {
        const std::vector<uint8_t> rgba = ShipIconRgba(side);
        if (!Write(dir + "/icon-" + std::to_string(side) + ".rgba", rgba.data(), rgba.size())) return 1;
    }
    return 0;
}
