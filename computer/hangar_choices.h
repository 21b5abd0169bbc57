#pragma once
// The computer's hangar: the class it buys and what it shops for, from
// its money and what it has seen of the other ship.

#include <vector>

#include "core/game_data.h"

namespace spaceduel {

// What a level does in the hangar.
struct HangarSkill {
    bool shops;     // buys to a plan (else walks straight to "Done")
    bool closesIn;  // quick enough to meet a laser it cannot outreach close in
};

// The items to buy, in order, for `ship` as it enters the shop with
// `money`, against `foe` as the shop shows it.
std::vector<int16> ShoppingListFor(const HangarSkill& skill, const Ship& ship, const Ship& foe, int16 money);

}  // namespace spaceduel
