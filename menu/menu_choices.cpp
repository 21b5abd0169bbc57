/*
 * Turns play modes and computer levels into their settings words and back by searching short
 * tables. One table serves both directions for modes, so a name written out reads back as the same
 * mode.
 */
#include "menu/menu_choices.h"

#include <algorithm>
#include <cctype>

namespace spaceduel {

namespace {

struct ModeName {
    MenuMode mode;
    const char* name;
};
constexpr ModeName kModeNames[] = {
    {MenuMode::TwoPlayers, "two_players"},
    {MenuMode::Computer, "computer"},
    {MenuMode::Host, "host"},
    {MenuMode::Join, "join"},
    {MenuMode::Watch, "watch"},
};

// Lengths must match too. The unsigned char matters, as tolower is undefined for most negative
// values.
bool SameWord(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

const char* MenuModeName(MenuMode mode) {
    for (const ModeName& m : kModeNames) {
        if (m.mode == mode) return m.name;
    }
    // Reached by Quit and the three room modes, which have no entry.
    return "";
}

std::optional<MenuMode> MenuModeNamed(std::string_view name) {
    for (const ModeName& m : kModeNames) {
        if (SameWord(name, m.name)) return m.mode;
    }
    return std::nullopt;
}

std::optional<int> MenuLevelNamed(std::string_view name) {
    for (int l = 0; l < kMenuLevelCount; ++l) {
        // "HARD" gives 2.
        if (SameWord(name, kMenuLevels[l])) return l;
    }
    return std::nullopt;
}

}  // namespace spaceduel
