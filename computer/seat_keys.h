#pragma once
// What a seat can do, and the codes its player's keys give for it: player 1
// plays on the cursor block and Enter (an extended key is two codes, 0 and
// its scan code), player 2 on the letters and the space bar.

#include <cstdint>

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
struct Press {
    uint8_t codes[2] = {0, 0};
    int count = 0;
};

// `player` is 1 or 2.
Press PressFor(int player, Act act);

}  // namespace spaceduel
