#pragma once
// What the title menu remembers where no settings file keeps it (the
// page's storage), written with the settings file's own names and values,
// one a line as section.name=value:
//   menu.mode=computer
//   menu.level=hard
//   menu.computer_seat=1
//   sound.volume=70
//   display.reduced_flashing=true
//   keys.player1.thrust=j
//   pad.player2.special1=b
// Only the players' keys and buttons that are not their defaults are
// written. Reading never fails: what cannot be taken keeps its default and
// is named in one line, the keys refused as the settings file refuses them.

#include <string>
#include <vector>

#include "menu/menu_choices.h"
#include "platform/pc/control_settings.h"

namespace spaceduel {

struct MenuMemory {
    MenuChoices choices;  // the join address is not kept here: no machine that keeps this joins
    int volume = 100;     // 0 (off) to 100
    bool reducedFlashing = false;
    ControlSettings controls;
    bool operator==(const MenuMemory&) const = default;
};

// A text longer than this is nobody's memory of the menu.
inline constexpr size_t kMostMemoryBytes = 16 * 1024;

std::string MenuMemoryText(const MenuMemory& memory);

struct LoadedMenuMemory {
    MenuMemory memory;
    // One line each, in the order of the text, then the keys': a line that
    // is none of these choices, a value that cannot be taken, a choice given
    // twice, a key another action has; the first ten, and then how many
    // more. A text none of whose lines is one of these is one line alone.
    std::vector<std::string> problems;
};
LoadedMenuMemory ReadMenuMemory(const std::string& text);

// The memory as the menu left it: its choices (unless it was left with
// Quit, which keeps the way last played), the volume, the flashing, the keys.
MenuMemory MemoryAfter(const MenuMemory& before, const MenuResult& result);

}  // namespace spaceduel
