#pragma once
// The page's touch controls press a player's keys: each control is one of
// the player's actions, and a touch on it is the action's default key going
// down, held while the finger stays, as a key of the keyboard would be.

#include "core/default_keys.h"

namespace spaceduel {

// A physical key as the PC's key table takes it: its USB HID usage and the
// letter the layout prints on it (0 for a key without one).
struct TouchKey {
    int usage = 0;
    char32_t label = 0;
};

// The key a touch control presses for `player`'s (1 or 2) `action`; a key
// of usage 0 for an action no key plays (Quit, which is Ctrl with a key).
TouchKey TouchKeyOf(int player, Action action);

}  // namespace spaceduel
