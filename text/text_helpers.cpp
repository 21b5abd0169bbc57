/*
 * Places text relative to a column, cutting it before measuring so that the shift matches what
 * DrawText will draw.
 */
#include "text/text_helpers.h"

#include "text/stroke_font.h"

namespace spaceduel {

void DrawTextCentred(int x, int y, std::string_view text) {
    if (text.size() > kMaxTextLength) text = text.substr(0, kMaxTextLength);
    const int pairs = static_cast<int>(text.size()) / 2;
    DrawText(x - 5 * pairs, y, text);
}

std::string NumberText(int16_t n) { return std::to_string(n); }

}  // namespace spaceduel
