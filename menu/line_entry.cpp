/*
 * Edits one menu line at its end only, in a loop that draws, reads a key and then ends or changes
 * the last character. It works on its own copies of page and text, so the result reaches the
 * caller only through TypedLine.
 */
#include "menu/line_entry.h"

#include "menu/menu_keys.h"
#include "platform/screen.h"
#include "text/stroke_font.h"

namespace spaceduel {

namespace {

// As many of the last characters as fit right of the value's column, with
// room for the cursor.
constexpr size_t kShownLength = (640 - kMenuValueX) / kCellAdvance - 2;

// Long text shows only its tail, while the text itself stays whole. The cursor is drawn after the
// page, which would otherwise paint over it.
void Show(MenuPage& page, const std::string& text) {
    const std::string shown = text.size() > kShownLength ? text.substr(text.size() - kShownLength) : text;
    page.rows[static_cast<size_t>(page.lit)].value = shown;
    DrawMenuPage(page);
    // The cursor: a bar under the next character's cell.
    const int x = kMenuValueX + static_cast<int>(shown.size()) * kCellAdvance;
    const int y = kMenuFirstRowY + page.lit * kMenuRowStep;
    Screen().SetFillColour(kMenuLitColour);
    Screen().FillBox(x, y + 6, x + 4, y + 7);
}

}  // namespace

TypedLine TypeLine(MenuPage page, std::string text, const MenuDevice& device) {
    // Paired with the call after the loop, which is why the endings break out instead of
    // returning.
    if (device.typing) device.typing(true);
    page.hint = "type - enter takes it - esc leaves it as it was";
    TypedLine typed;
    for (;;) {
        Show(page, text);
        const MenuKey key = ReadTypedKey();
        if (key.move == MenuMove::Take) {
            typed = {TypedLine::End::Taken, text};
            break;
        }
        // The text stays empty for both of these endings.
        if (key.move == MenuMove::Back || key.move == MenuMove::Quit) {
            typed.end = key.move == MenuMove::Back ? TypedLine::End::Left : TypedLine::End::Quit;
            break;
        }
        // Code 8 is Backspace; 32 to 126 are the printable ASCII characters. At kMostTypedLength
        // further characters are ignored.
        if (key.code == 8) {
            if (!text.empty()) text.pop_back();
        } else if (key.code >= 32 && key.code < 127 && text.size() < kMostTypedLength) {
            text.push_back(static_cast<char>(key.code));
        }
    }
    if (device.typing) device.typing(false);
    return typed;
}

}  // namespace spaceduel
