#pragma once
// The colours a frame of palette indices shows on the screen, as a picture
// file or a test wants them.

#include <cstdint>
#include <span>
#include <vector>

namespace spaceduel {

// 3 bytes a pixel, red, green, blue, in the order of `indices`: each index
// through kPalette, colour 0 as the backdrop colour `backdrop` (the
// game's SetBackdropColour). Pass an IndexedFrame's Pixels() for the screen.
std::vector<uint8_t> ShownRgb(std::span<const uint8_t> indices, int backdrop);

}  // namespace spaceduel
