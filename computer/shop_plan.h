#pragma once
// A shopping list turned into what the shop will really sell: the money in
// hand decides, each purchase made by the shop's own rule (the price paid,
// the trade-in of the weapon a mount held back), and an upgrade at its
// class's cap or a weapon the mount already holds is passed over.

#include <initializer_list>
#include <vector>

#include "core/game_data.h"

namespace spaceduel {

// What a list buys: the items in the order bought, and the ship and money
// the shop will leave.
struct ShopPlan {
    std::vector<int16> bought;
    Ship ship;
    int16 money;
};

// The items of `wishes`, in their order, that `money` buys for `ship` of
// class `cls`; a wish the money does not cover is passed over and the next
// one tried. Colour lines and "Done" are never bought.
ShopPlan PlanPurchases(const Ship& ship, const ShipClass& cls, int16 money, const std::vector<int16>& wishes);

// The items alone.
std::vector<int16> Purchases(const Ship& ship, const ShipClass& cls, int16 money, std::initializer_list<int16> wishes);

}  // namespace spaceduel
