/*
 * Draws the line centred on a blanked shared Screen(), copies its pixels out as the mask, then
 * puts the saved picture back.
 */
#include "app/message_mask.h"

#include "platform/screen.h"
#include "text/text_helpers.h"

namespace spaceduel {

std::vector<uint8_t> MessageMask(const std::string& text) {
    if (text.empty()) return {};
    const IndexedFrame picture = Screen();
    Screen() = IndexedFrame{};
    Screen().SetDrawColour(15);
    Screen().SetFillColour(15);
    DrawTextCentred(320, 237, text);
    std::vector<uint8_t> mask = Screen().Pixels();
    Screen() = picture;
    return mask;
}

}  // namespace spaceduel
