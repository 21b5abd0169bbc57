/*
 * Draws a menu screen into the picture from plain data, keeping nothing between calls.
 * DrawMenuPage clears, draws the frame and then the rows; the smaller pieces set their own
 * colours, so other screens can call them in their own layout.
 */
#include "menu/menu_page.h"

#include <cstddef>

#include "platform/screen.h"
#include "text/stroke_font.h"
#include "text/text_helpers.h"

namespace spaceduel {

namespace {

constexpr int kBarRight = 500;

void DrawCentred(int y, const std::string& text, int c) {
    Screen().SetDrawColour(c);
    Screen().SetFillColour(c);
    // 320 is the middle of the 640 pixel picture; text past kMaxTextLength is cut off.
    DrawTextCentred(320, y, text.substr(0, kMaxTextLength));
}

}  // namespace

void DrawMenuText(int x, int y, const std::string& text, int c) {
    Screen().SetDrawColour(c);
    Screen().SetFillColour(c);
    DrawText(x, y, text.substr(0, kMaxTextLength));
}

void DrawMenuBar(int x1, int x2, int y) {
    Screen().SetFillColour(kMenuBarColour);
    Screen().FillBox(x1, y - 5, x2, y + 9);
}

void DrawMenuFrame(const std::string& title, const std::string& notice, const std::string& hint) {
    DrawCentred(kMenuTitleY, title, kMenuTitleColour);
    DrawCentred(kMenuNoticeY, notice, kMenuNoticeColour);
    DrawCentred(kMenuHintY, hint, kMenuHintColour);
}

void DrawMenuPage(const MenuPage& page) {
    Screen().Clear();
    DrawMenuFrame(page.title, page.notice, page.hint);
    for (size_t i = 0; i < page.rows.size(); ++i) {
        // Row 0 stands at 120 and row 14 at 400; a row 15 would land on the notice at 420.
        const int y = kMenuFirstRowY + static_cast<int>(i) * kMenuRowStep;
        const bool lit = static_cast<int>(i) == page.lit;
        // The bar goes first, or it would cover the row's text.
        if (lit) DrawMenuBar(kMenuLabelX - 10, kBarRight, y);
        DrawMenuText(kMenuLabelX, y, page.rows[i].label, lit ? kMenuLitColour : kMenuLineColour);
        DrawMenuText(kMenuValueX, y, page.rows[i].value, lit ? kMenuLitColour : kMenuValueColour);
    }
}

}  // namespace spaceduel
