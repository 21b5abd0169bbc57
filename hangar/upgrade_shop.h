#pragma once

#include "core/game_data.h"

namespace spaceduel {

// The second hangar screen: one menu of 18 lines, a cursor per player, open
// until both cursors rest on "Done".
void RunUpgradeShop();

// The menu line of a shop item, 1 to 18, as the shop shows it.
const char* ShopLineText(int item);

// Buys one shop item for a ship with its player's money, which must hold at
// least the item's price. An upgrade at its cap gives the price back. Redraws
// what the purchase changed and the player's money line.
void BuyItem(Ship& ship, int16& money, int16 item);

}  // namespace spaceduel
