#pragma once
// Compares a part of the game's picture with the expected picture drawn on a
// frame of its own: a text in its colour, or a ship as its record stands.

#include <functional>
#include <string>
#include <string_view>

#include "platform/screen.h"
#include "render/ship_drawing.h"
#include "text/stroke_font.h"
#include "text/text_helpers.h"

namespace spaceduel {

// The picture that `draw` makes on a black screen. The game's own picture is
// put back afterwards, colours and pen included.
inline IndexedFrame Picture(const std::function<void()>& draw) {
    const IndexedFrame gameScreen = Screen();
    Screen() = IndexedFrame{};
    draw();
    IndexedFrame picture = Screen();
    Screen() = gameScreen;
    return picture;
}

// Pixels in the rectangle (edges included) where the two pictures differ.
inline int Differences(const IndexedFrame& a, const IndexedFrame& b, int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) n += a.PixelAt(x, y) != b.PixelAt(x, y);
    return n;
}

// Differences between the game's picture and `text` drawn at (x, y) in
// `colour` (drawing and fill colour alike), over the text's cells and a
// one-pixel margin round them, so a leftover of a longer old text counts too.
inline int TextDifferences(int x, int y, std::string_view text, int colour, int extraCells = 0) {
    const IndexedFrame ref = Picture([&] {
        Screen().SetDrawColour(colour);
        Screen().SetFillColour(colour);
        DrawText(x, y, text);
    });
    const int cells = static_cast<int>(text.size()) + extraCells;
    return Differences(Screen(), ref, x - 1, y - 1, x + 6 * cells - 1, y + 5);
}

// The same for a text centred on column x: it starts 5 pixels left of x for
// every whole pair of characters.
inline int CentredTextDifferences(int x, int y, std::string_view text, int colour) {
    return TextDifferences(x - 5 * (static_cast<int>(text.size()) / 2), y, text, colour);
}

// Differences between the game's picture and the ship drawn alone, over its
// square.
inline int ShipDifferences(const Ship& ship) {
    const IndexedFrame ref = Picture([&] { DrawShip(ship); });
    return Differences(Screen(), ref, ship.x - kShipReach, ship.y - kShipReach, ship.x + kShipReach,
                       ship.y + kShipReach);
}

}  // namespace spaceduel
