#pragma once
// One screen of the menu as the player sees it: a title, lines of which one
// is lit, each with a value beside it where it has one, and a hint and a
// notice at the foot. Drawn whole into the picture, in the game's font.

#include <string>
#include <vector>

namespace spaceduel {

struct MenuRow {
    std::string label;
    std::string value;  // drawn right of the label; empty: none
};

struct MenuPage {
    std::string title;
    std::vector<MenuRow> rows;
    int lit = 0;         // the row the cursor is on
    std::string hint;    // what the keys do here
    std::string notice;  // what just happened, or why something did not
};

// Where the menu's pieces go, for the screens that lay out their own.
inline constexpr int kMenuTitleY = 60;
inline constexpr int kMenuFirstRowY = 120;
inline constexpr int kMenuRowStep = 20;
inline constexpr int kMenuNoticeY = 420;
inline constexpr int kMenuHintY = 445;
inline constexpr int kMenuLabelX = 150;
inline constexpr int kMenuValueX = 400;

// The menu's colours: the title, a line, the lit line on its bar, a value, a notice.
inline constexpr int kMenuTitleColour = 14;
inline constexpr int kMenuLineColour = 7;
inline constexpr int kMenuLitColour = 15;
inline constexpr int kMenuBarColour = 1;
inline constexpr int kMenuValueColour = 11;
inline constexpr int kMenuNoticeColour = 12;
inline constexpr int kMenuHintColour = 8;

// Clears the picture and draws the page.
void DrawMenuPage(const MenuPage& page);

// A text at (x, y) in colour c, the font's bars in the same colour.
void DrawMenuText(int x, int y, const std::string& text, int c);
// The bar a lit line stands on, from x1 to x2 around row y.
void DrawMenuBar(int x1, int x2, int y);
// The title, the notice and the hint, centred.
void DrawMenuFrame(const std::string& title, const std::string& notice, const std::string& hint);

}  // namespace spaceduel
