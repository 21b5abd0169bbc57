#pragma once
// What a seat can do on every screen, and the key its player presses for
// it.

#include "core/seat_keys.h"

namespace spaceduel {

enum class Act {
    // the duel
    TurnLeft, TurnRight, Thrust, Brake, FireRight, FireLeft, Special1, Special2,
    // the selection screen
    PreviousClass, NextClass, Confirm,
    // the shop
    ShopUp, ShopDown, Buy,
    // the controls screen and the wait after a duel
    Escape,
};

// One press of one key: one code, or two for an extended key.
using Press = SeatKey;

// `player` is 1 or 2.
Press PressFor(int player, Act act);

}  // namespace spaceduel
