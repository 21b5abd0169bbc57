#pragma once
// The game's icon: player 1's red Star Fighter heading up with a laser on
// each mount, as the ship's own drawing makes it. The desktop's icons, the
// scalable one and the window's own are all this one picture.

#include <cstdint>
#include <string>
#include <vector>

namespace spaceduel {

inline constexpr int kLargestIcon = 1024;

// The icon as `side` x `side` palette indices, row by row, 0 where nothing
// is drawn (1 <= side <= kLargestIcon). The pixels stay square blocks: the
// drawing is enlarged by the largest whole factor at which it still fits,
// or, where it is larger than the icon, shrunk by the smallest whole factor
// that fits it.
std::vector<uint8_t> ShipIconPixels(int side);

// The same as RGBA bytes, the drawing's colours on a clear ground.
std::vector<uint8_t> ShipIconRgba(int side);

// The ship's strokes as an SVG picture, at any size the same shape as the
// pixels: each line and ring a pixel wide, on a clear ground.
std::string ShipIconSvg();

}  // namespace spaceduel
