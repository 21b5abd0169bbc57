#pragma once
// The shop's rule for one purchase, apart from any screen: what buying a
// line costs and what it does to a ship and its player's money. The shop
// buys by it and shows the outcome; the computer plans its shopping by it.

#include "core/game_data.h"

namespace spaceduel {

// What one purchase changes, for whoever shows it.
enum class PurchaseChange {
    Nothing,     // an upgrade at its cap (the price comes back), or "Done"
    Colour,      // a colour moved on to the next
    NewWeapon,   // a weapon onto an empty mount
    SwapWeapon,  // a weapon in place of one traded in, the same kind included
    HullEnergy,  // max hull (and the hull with it) or max energy one step up
    Stat,        // another stat one step up
};

// What buying `item` (1..18) would change on `ship` of class `cls`.
PurchaseChange PurchaseChangeOf(const Ship& ship, const ShipClass& cls, int16 item);

// Whether `money` covers the price of `item`.
bool CanAfford(int16 money, int16 item);

// Buys `item` for `ship` of class `cls` with its player's `money`, which must
// cover the price: the price is paid, then the change is made. An upgrade
// raises its stat one step while the stat is below the class's maximum (it
// may pass it), and at the cap the price comes back. A weapon takes the mount;
// the one it replaces is traded in, a left mount's for 50 more. Colours run 1
// to 15 and round again. Money never wraps (AddMoney). Draws nothing.
PurchaseChange ApplyPurchase(Ship& ship, const ShipClass& cls, int16& money, int16 item);

}  // namespace spaceduel
