#pragma once
// A line in the game's own font for what the window lays over its picture
// (never part of the picture): the network duel's messages, the pause's
// words, a screenshot's name, the computer's seat.

#include <cstdint>
#include <string_view>
#include <vector>

namespace spaceduel {

// 640 x 480 bytes, lit where the strokes fall, the text centred on x with
// its top row at y; the game's picture is left as it was. The font has no
// '_': here it is a stroke along the foot of its cell, so that a file's name
// reads as it is.
std::vector<uint8_t> TextMask(int x, int y, std::string_view text);

// Both masks in one; either may be empty (none).
std::vector<uint8_t> MaskUnion(std::vector<uint8_t> a, const std::vector<uint8_t>& b);

}  // namespace spaceduel
