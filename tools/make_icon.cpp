// spaceduel-make-icon: the game's desktop icon, player 1's red Star Fighter
// heading up with a laser on each mount, drawn by the game's own ship drawing
// and written as RGBA PNGs for the hicolor icon theme.
//
//   spaceduel-make-icon DIR SIZE...   writes DIR/SIZExSIZE/apps/spaceduel.png
//
// Colour 0 is transparent, every other pixel its palette colour. The pixels
// stay square blocks at every size: an icon is the drawing enlarged by the
// largest whole factor at which the ship still fits, or, where the ship is
// larger than the icon, shrunk by the smallest whole factor that fits it.
// Exit status 0 when every icon is written, 1 with one line when a file
// cannot be written, 2 for a bad command line.


#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/game_data.h"
#include "core/printable_text.h"
#include "platform/palette.h"
#include "platform/png_writer.h"
#include "platform/screen.h"
#include "render/ship_drawing.h"

namespace spaceduel {

namespace {

constexpr const char* kUsage = "usage: spaceduel-make-icon DIR SIZE...";
constexpr int kLargestIcon = 1024;

// A square of palette indices, 0 for no pixel.
struct Picture {
    int side = 0;
    std::vector<uint8_t> pixels;

    explicit Picture(int s) : side(s), pixels(static_cast<size_t>(s) * s, 0) {}
    uint8_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * side + x]; }
    uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * side + x]; }
};

// The drawn pixels of the ship, cropped to the box that holds them.
struct Drawing {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

Ship IconShip() {
    Ship ship;
    ship.playerFlag = 1;
    ship.shipClass = ClassStarFighter;
    ship.firstColour = 4;  // player 1's start-up colours
    ship.secondColour = 12;
    ship.weaponColour = 7;
    ship.rightWeapon = WeaponLaser;
    ship.leftWeapon = WeaponLaser;
    ship.x = kScreenWidth / 2;
    ship.y = kScreenHeight / 2;
    ship.heading = 90;
    ship.mode = ModeNormal;
    return ship;
}

Drawing DrawIconShip() {
    const Ship ship = IconShip();
    IndexedFrame& screen = Screen();
    screen.Clear();
    DrawShip(ship);
    int x1 = ship.x + kShipReach, y1 = ship.y + kShipReach, x2 = ship.x - kShipReach, y2 = ship.y - kShipReach;
    for (int y = ship.y - kShipReach; y <= ship.y + kShipReach; ++y)
        for (int x = ship.x - kShipReach; x <= ship.x + kShipReach; ++x)
            if (screen.PixelAt(x, y) != 0) {
                x1 = std::min(x1, x);
                y1 = std::min(y1, y);
                x2 = std::max(x2, x);
                y2 = std::max(y2, y);
            }
    return {x1, y1, x2 - x1 + 1, y2 - y1 + 1};
}

// The drawing centred in a square of the given side, which must hold it.
Picture Framed(const Drawing& d, int side) {
    Picture p(side);
    const int dx = (side - d.width) / 2, dy = (side - d.height) / 2;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) p.At(dx + x, dy + y) = Screen().PixelAt(d.left + x, d.top + y);
    return p;
}

Picture Enlarged(const Picture& p, int factor) {
    Picture out(p.side * factor);
    for (int y = 0; y < out.side; ++y)
        for (int x = 0; x < out.side; ++x) out.At(x, y) = p.At(x / factor, y / factor);
    return out;
}

// Each block of factor x factor pixels becomes the colour drawn most often in
// it, so one-pixel strokes survive; a block with nothing drawn stays clear.
// Ties go to the colour met first, reading the block row by row.
Picture Shrunk(const Picture& p, int factor) {
    Picture out(p.side / factor);
    for (int by = 0; by < out.side; ++by)
        for (int bx = 0; bx < out.side; ++bx) {
            int counts[16] = {};
            uint8_t best = 0;
            for (int y = by * factor; y < (by + 1) * factor; ++y)
                for (int x = bx * factor; x < (bx + 1) * factor; ++x) {
                    const uint8_t c = p.At(x, y);
                    if (c == 0) continue;
                    ++counts[c];
                    if (best == 0 || counts[c] > counts[best]) best = c;
                }
            out.At(bx, by) = best;
        }
    return out;
}

Picture IconOfSide(const Drawing& d, int side) {
    const int extent = std::max(d.width, d.height);
    if (extent > side) {
        int factor = 2;
        while (extent > side * factor) ++factor;
        return Shrunk(Framed(d, side * factor), factor);
    }
    int factor = 1;
    for (int k = 2; extent * k <= side; ++k)
        if (side % k == 0) factor = k;
    return Enlarged(Framed(d, side / factor), factor);
}

// The icon's colours, with the arena's black see-through.
std::vector<uint8_t> Rgba(const Picture& p) {
    std::vector<uint8_t> rgba;
    rgba.reserve(static_cast<size_t>(p.side) * p.side * 4);
    for (int y = 0; y < p.side; ++y) {
        for (int x = 0; x < p.side; ++x) {
            const uint8_t c = p.At(x, y);
            const uint32_t rgb = kPalette[c];
            rgba.push_back(static_cast<uint8_t>(rgb >> 16));
            rgba.push_back(static_cast<uint8_t>(rgb >> 8));
            rgba.push_back(static_cast<uint8_t>(rgb));
            rgba.push_back(c == 0 ? 0 : 255);
        }
    }
    return rgba;
}

std::optional<int> ParseSide(const std::string& text) {
    if (text.empty() || text.size() > 4 || !std::all_of(text.begin(), text.end(), [](char c) {
            return c >= '0' && c <= '9';
        }))
        return std::nullopt;
    const int side = std::stoi(text);
    if (side < 1 || side > kLargestIcon) return std::nullopt;
    return side;
}

// Written whole or not at all, so a failed run leaves no half icon for the
// build to take as done.
bool WriteIcon(const Picture& p, const std::filesystem::path& dir, int side) {
    const std::string size = std::to_string(side) + "x" + std::to_string(side);
    const std::filesystem::path folder = dir / size / "apps";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string failure =
        error ? "cannot make " + PrintableQuote(folder.string())
              : WritePng((folder / "spaceduel.png").string(), p.side, p.side, PngPixels::Rgba, Rgba(p));
    if (failure.empty()) return true;
    std::fprintf(stderr, "spaceduel-make-icon: %s\n", failure.c_str());
    return false;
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
    const Drawing drawing = DrawIconShip();
    for (int side : sides)
        if (!WriteIcon(IconOfSide(drawing, side), argv[1], side)) return 1;
    return 0;
}

}  // namespace

}  // namespace spaceduel

int main(int argc, char** argv) { return spaceduel::Run(argc, argv); }
