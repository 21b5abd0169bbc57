#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "platform/palette.h"
#include "render/ship_icon.h"

namespace spaceduel {
namespace {

// Player 1's red Star Fighter with its two lasers, at every size, from one
// pixel (shrunk) to the largest (enlarged): all of it in the ship's colours
// on a clear ground, the same picture as RGBA.
TEST(ShipIcon, EverySizeIsTheShipOnAClearGround) {
    const std::set<int> shipColours = {4, 7, 12};
    for (const int side : {1, 16, 22, 23, 64, 256, kLargestIcon}) {
        const std::vector<uint8_t> pixels = ShipIconPixels(side);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(side) * side) << side;
        std::set<int> drawn;
        for (const uint8_t c : pixels)
            if (c != 0) drawn.insert(c);
        EXPECT_FALSE(drawn.empty()) << side;
        for (const int c : drawn) EXPECT_TRUE(shipColours.count(c)) << "colour " << c << " at " << side;
        if (side >= 16) {
            EXPECT_EQ(drawn, shipColours) << side;
            EXPECT_EQ(pixels.front(), 0) << side;  // the corners stay clear
            EXPECT_EQ(pixels.back(), 0) << side;
        }
        const std::vector<uint8_t> rgba = ShipIconRgba(side);
        ASSERT_EQ(rgba.size(), pixels.size() * 4) << side;
        for (size_t i = 0; i < pixels.size(); ++i) {
            const uint32_t rgb = kPalette[pixels[i]];
            const uint32_t got = static_cast<uint32_t>(rgba[i * 4]) << 16 | rgba[i * 4 + 1] << 8 | rgba[i * 4 + 2];
            ASSERT_EQ(got, rgb) << "pixel " << i << " at " << side;
            ASSERT_EQ(rgba[i * 4 + 3], pixels[i] == 0 ? 0 : 255) << "pixel " << i << " at " << side;
        }
    }
}

// Enlarged, each pixel of the drawing is a square block: at 64 the drawing
// is blown up by a whole factor, so every 2 x 2 block of it is one colour.
TEST(ShipIcon, EnlargedPixelsStaySquareBlocks) {
    const std::vector<uint8_t> pixels = ShipIconPixels(64);
    for (int y = 0; y < 64; y += 2)
        for (int x = 0; x < 64; x += 2) {
            const uint8_t c = pixels[static_cast<size_t>(y) * 64 + x];
            ASSERT_EQ(pixels[static_cast<size_t>(y) * 64 + x + 1], c) << x << "," << y;
            ASSERT_EQ(pixels[static_cast<size_t>(y + 1) * 64 + x], c) << x << "," << y;
        }
}

// The scalable icon is the ship's strokes: the Star Fighter's three rings,
// its hull's three sides and its nose line, and each laser's ring and barrel,
// in the palette's colours, every point inside the picture's square.
TEST(ShipIcon, ScalableIconIsTheShipsStrokes) {
    const std::string svg = ShipIconSvg();
    ASSERT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
    EXPECT_NE(svg.find("</svg>\n"), std::string::npos);
    std::smatch box;
    ASSERT_TRUE(std::regex_search(svg, box, std::regex(R"re(viewBox="(-?\d+) (-?\d+) (\d+) (\d+)")re")));
    const double left = std::stod(box[1]), top = std::stod(box[2]), side = std::stod(box[3]);
    EXPECT_EQ(box[3], box[4]);

    const std::regex ring(R"re(<circle cx="([\d.]+)" cy="([\d.]+)" r="(\d+)" stroke="(#[0-9a-f]{6})"/>)re");
    const std::regex line(R"re(<line x1="([\d.]+)" y1="([\d.]+)" x2="([\d.]+)" y2="([\d.]+)" stroke="(#[0-9a-f]{6})"/>)re");
    auto inside = [&](const std::string& x, const std::string& y, double reach) {
        return std::stod(x) - reach >= left && std::stod(x) + reach <= left + side && std::stod(y) - reach >= top &&
               std::stod(y) + reach <= top + side;
    };
    std::multiset<std::string> colours;
    int rings = 0, lines = 0;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), ring); it != std::sregex_iterator(); ++it, ++rings) {
        EXPECT_TRUE(inside((*it)[1], (*it)[2], std::stod((*it)[3]) + 0.5)) << (*it)[0];
        colours.insert((*it)[4]);
    }
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), line); it != std::sregex_iterator(); ++it, ++lines) {
        EXPECT_TRUE(inside((*it)[1], (*it)[2], 0.5) && inside((*it)[3], (*it)[4], 0.5)) << (*it)[0];
        colours.insert((*it)[5]);
    }
    EXPECT_EQ(rings, 4);
    EXPECT_EQ(lines, 6);
    EXPECT_EQ(colours.count("#ff5555"), 3u);  // light red: the cockpit rings and the nose line
    EXPECT_EQ(colours.count("#aa0000"), 3u);  // red: the hull
    EXPECT_EQ(colours.count("#aaaaaa"), 4u);  // grey: the lasers
}

}  // namespace
}  // namespace spaceduel
