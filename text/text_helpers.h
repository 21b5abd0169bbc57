#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace spaceduel {

// Draws a text on row y, shifted left of x by 5 pixels per whole pair of
// characters (close to, but not exactly, centred on the 6-pixel advance).
void DrawTextCentred(int x, int y, std::string_view text);

// The shortest decimal text of a 16-bit number, with a minus sign when negative.
std::string NumberText(int16_t n);

}  // namespace spaceduel
