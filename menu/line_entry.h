#pragma once
// A line of text typed on a menu line (an address, a file's name): every
// key types itself while it is being typed, Backspace rubs out, Enter takes
// it and Esc leaves it as it was.

#include <string>

#include "menu/menu_device.h"
#include "menu/menu_page.h"

namespace spaceduel {

inline constexpr size_t kMostTypedLength = 200;

struct TypedLine {
    enum class End { Taken, Left, Quit } end = End::Left;
    std::string text;  // as typed, for Taken
};

// Types into the value of `page.rows[page.lit]`, starting from `text`.
TypedLine TypeLine(MenuPage page, std::string text, const MenuDevice& device);

}  // namespace spaceduel
