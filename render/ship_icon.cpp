#include "render/ship_icon.h"

#include <algorithm>
#include <cstdio>

#include "core/game_data.h"
#include "platform/indexed_frame.h"
#include "platform/palette.h"
#include "render/ship_drawing.h"
#include "render/stroke_list.h"

namespace spaceduel {

namespace {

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

// A square of palette indices, 0 for no pixel.
struct Picture {
    int side = 0;
    std::vector<uint8_t> pixels;

    explicit Picture(int s) : side(s), pixels(static_cast<size_t>(s) * s, 0) {}
    uint8_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * side + x]; }
    uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * side + x]; }
};

// The drawn pixels of the ship, and the box that holds them.
struct Drawing {
    IndexedFrame frame;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

const Drawing& IconDrawing() {
    static const Drawing drawing = [] {
        Drawing d;
        const Ship ship = IconShip();
        PaintShip(d.frame, ship);
        int x1 = ship.x + kShipReach, y1 = ship.y + kShipReach, x2 = ship.x - kShipReach, y2 = ship.y - kShipReach;
        for (int y = ship.y - kShipReach; y <= ship.y + kShipReach; ++y)
            for (int x = ship.x - kShipReach; x <= ship.x + kShipReach; ++x)
                if (d.frame.PixelAt(x, y) != 0) {
                    x1 = std::min(x1, x);
                    y1 = std::min(y1, y);
                    x2 = std::max(x2, x);
                    y2 = std::max(y2, y);
                }
        d.left = x1;
        d.top = y1;
        d.width = x2 - x1 + 1;
        d.height = y2 - y1 + 1;
        return d;
    }();
    return drawing;
}

// The drawing centred in a square of the given side, which must hold it.
Picture Framed(const Drawing& d, int side) {
    Picture p(side);
    const int dx = (side - d.width) / 2, dy = (side - d.height) / 2;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) p.At(dx + x, dy + y) = d.frame.PixelAt(d.left + x, d.top + y);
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

std::string Hex(uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(rgb & 0xFFFFFF));
    return text;
}

// A pixel's centre on the picture, which is where a stroke through it runs.
std::string Centre(int v) { return std::to_string(v) + ".5"; }

}  // namespace

std::vector<uint8_t> ShipIconPixels(int side) {
    side = std::clamp(side, 1, kLargestIcon);
    const Drawing& d = IconDrawing();
    const int extent = std::max(d.width, d.height);
    if (extent > side) {
        int factor = 2;
        while (extent > side * factor) ++factor;
        return Shrunk(Framed(d, side * factor), factor).pixels;
    }
    int factor = 1;
    for (int k = 2; extent * k <= side; ++k)
        if (side % k == 0) factor = k;
    return Enlarged(Framed(d, side / factor), factor).pixels;
}

std::vector<uint8_t> ShipIconRgba(int side) {
    const std::vector<uint8_t> pixels = ShipIconPixels(side);
    std::vector<uint8_t> rgba;
    rgba.reserve(pixels.size() * 4);
    for (const uint8_t c : pixels) {
        const uint32_t rgb = kPalette[c & 15];
        rgba.push_back(static_cast<uint8_t>(rgb >> 16));
        rgba.push_back(static_cast<uint8_t>(rgb >> 8));
        rgba.push_back(static_cast<uint8_t>(rgb));
        rgba.push_back(c == 0 ? 0 : 255);
    }
    return rgba;
}

std::string ShipIconSvg() {
    const Drawing& d = IconDrawing();
    StrokeList strokes;
    PaintShip(strokes, IconShip());
    // The same square the pixel icons frame the drawing in, a pixel of
    // ground all round so the strokes' outer halves are not cut.
    const int side = std::max(d.width, d.height) + 2;
    const int left = d.left - (side - d.width) / 2, top = d.top - (side - d.height) / 2;
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"" +
           std::to_string(left) + " " + std::to_string(top) + " " + std::to_string(side) + " " +
           std::to_string(side) + "\">\n";
    svg += "<title>spaceduel</title>\n";
    svg += "<g fill=\"none\" stroke-width=\"1\" stroke-linecap=\"square\">\n";
    for (const DrawnStroke& s : strokes.Strokes()) {
        // Black is the arena itself, which the icon leaves clear.
        if (s.colour == 0) continue;
        const std::string colour = Hex(kPalette[static_cast<size_t>(s.colour)]);
        if (s.shape == DrawnShape::Line) {
            svg += "<line x1=\"" + Centre(s.from.x) + "\" y1=\"" + Centre(s.from.y) + "\" x2=\"" + Centre(s.to.x) +
                   "\" y2=\"" + Centre(s.to.y) + "\" stroke=\"" + colour + "\"/>\n";
        } else if (s.radius == 0) {  // a ring of no radius is its one pixel
            svg += "<rect x=\"" + std::to_string(s.from.x) + "\" y=\"" + std::to_string(s.from.y) +
                   "\" width=\"1\" height=\"1\" fill=\"" + colour + "\"/>\n";
        } else {
            svg += "<circle cx=\"" + Centre(s.from.x) + "\" cy=\"" + Centre(s.from.y) + "\" r=\"" +
                   std::to_string(s.radius) + "\" stroke=\"" + colour + "\"/>\n";
        }
    }
    svg += "</g>\n</svg>\n";
    return svg;
}

}  // namespace spaceduel
