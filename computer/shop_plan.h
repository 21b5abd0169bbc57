#pragma once
// A shopping list turned into what the shop will really sell: the money in
// hand decides, each purchase as the shop prices it (the trade-in of the
// weapon a mount held comes back), and an upgrade at its class's cap or a
// weapon the mount already holds is passed over.

#include <initializer_list>
#include <vector>

#include "core/game_data.h"

namespace spaceduel {

// The items of `wishes`, in their order, that `money` buys for `ship` of
// class `cls`; a wish the money does not cover is passed over and the next
// one tried.
std::vector<int16> Purchases(Ship ship, const ShipClass& cls, int16 money, std::initializer_list<int16> wishes);

}  // namespace spaceduel
