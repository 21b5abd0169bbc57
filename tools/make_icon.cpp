// spaceduel-make-icon: the game's desktop icons, drawn by the game's own ship
// drawing: RGBA PNGs for the hicolor icon theme at each size asked for, and
// the scalable one made of the ship's strokes.
//
//   spaceduel-make-icon DIR SIZE...   writes DIR/SIZExSIZE/apps/spaceduel.png
//                                     and DIR/scalable/apps/spaceduel.svg
//
// Exit status 0 when every icon is written, 1 with one line when a file
// cannot be written, 2 for a bad command line.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/printable_text.h"
#include "platform/png_writer.h"
#include "platform/replace_file.h"
#include "render/ship_icon.h"

namespace spaceduel {

namespace {

constexpr const char* kUsage = "usage: spaceduel-make-icon DIR SIZE...";

std::optional<int> ParseSide(const std::string& text) {
    if (text.empty() || text.size() > 4 || !std::all_of(text.begin(), text.end(), [](char c) {
            return c >= '0' && c <= '9';
        }))
        return std::nullopt;
    const int side = std::stoi(text);
    if (side < 1 || side > kLargestIcon) return std::nullopt;
    return side;
}

// The folder an icon goes in, made when missing; empty when it cannot be.
std::string IconFolder(const std::filesystem::path& dir, const std::string& size, std::string& failure) {
    const std::filesystem::path folder = dir / size / "apps";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) failure = "cannot make " + PrintableQuote(folder.string());
    return error ? "" : folder.string();
}

bool Report(const std::string& failure) {
    if (failure.empty()) return true;
    std::fprintf(stderr, "spaceduel-make-icon: %s\n", failure.c_str());
    return false;
}

// Each written whole or not at all, so a failed run leaves no half icon for
// the build to take as done.
bool WritePngIcon(const std::filesystem::path& dir, int side) {
    std::string failure;
    const std::string folder = IconFolder(dir, std::to_string(side) + "x" + std::to_string(side), failure);
    if (failure.empty())
        failure = WritePng(folder + "/spaceduel.png", side, side, PngPixels::Rgba, ShipIconRgba(side));
    return Report(failure);
}

bool WriteSvgIcon(const std::filesystem::path& dir) {
    std::string failure;
    const std::string folder = IconFolder(dir, "scalable", failure);
    const std::string svg = ShipIconSvg();
    if (failure.empty())
        failure = ReplaceFile(folder + "/spaceduel.svg", [&svg](std::FILE* file) {
            return std::fwrite(svg.data(), 1, svg.size(), file) == svg.size() ? std::string()
                                                                                 : std::string(std::strerror(errno));
        });
    return Report(failure);
}

int Run(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "%s\n", kUsage);
        return 2;
    }
    std::vector<int> sides;
    for (int i = 2; i < argc; ++i) {
        const std::optional<int> side = ParseSide(argv[i]);
        if (!side) {
            std::fprintf(stderr, "spaceduel-make-icon: %s is no icon size (1 to %d); %s\n",
                         PrintableQuote(argv[i]).c_str(), kLargestIcon, kUsage);
            return 2;
        }
        sides.push_back(*side);
    }
    for (int side : sides)
        if (!WritePngIcon(argv[1], side)) return 1;
    return WriteSvgIcon(argv[1]) ? 0 : 1;
}

}  // namespace

}  // namespace spaceduel

int main(int argc, char** argv) { return spaceduel::Run(argc, argv); }
