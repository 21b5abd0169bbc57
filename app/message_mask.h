#pragma once
// A line of the window's own, in the game's font, as a mask for the
// machine's message over the picture.

#include <cstdint>
#include <string>
#include <vector>

namespace spaceduel {

// 640 x 480, lit where the line's strokes are; empty for an empty line.
// The game's picture is left as it was.
std::vector<uint8_t> MessageMask(const std::string& text);

}  // namespace spaceduel
