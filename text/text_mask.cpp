/*
 * Draws text on the shared screen, blanked for the purpose, takes its pixels as the mask, then
 * puts the saved picture back.
 */
#include "text/text_mask.h"

#include <cstddef>

#include "platform/screen.h"
#include "text/stroke_font.h"

namespace spaceduel {

std::vector<uint8_t> TextMask(int x, int y, std::string_view text) {
    if (text.empty()) return {};
    if (text.size() > kMaxTextLength) text = text.substr(0, kMaxTextLength);
    const IndexedFrame picture = Screen();
    Screen() = IndexedFrame{};
    Screen().SetDrawColour(15);
    Screen().SetFillColour(15);
    // As DrawTextCentred places it.
    const int left = x - 5 * (static_cast<int>(text.size()) / 2);
    // "left" at x = 160 starts at 160 - 5 * 2 = 150.
    DrawText(left, y, text);
    for (size_t i = 0; i < text.size(); ++i) {
        const int cell = left + static_cast<int>(i) * kCellAdvance;
        if (text[i] == '_') Screen().DrawLine(cell, y + 4, cell + 4, y + 4);
    }
    std::vector<uint8_t> mask = Screen().Pixels();
    Screen() = picture;
    return mask;
}

std::vector<uint8_t> MaskUnion(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    if (a.empty()) return b;
    // A size mismatch, an empty b included, returns a unchanged, so b is never indexed past its
    // end.
    if (b.size() == a.size())
        for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint8_t>(a[i] | b[i]);
    return a;
}

}  // namespace spaceduel
