/*
 * Tries a wish list against the shop's own purchase rule on copies of the ship and the money, so
 * each wish is judged by what the earlier ones left.
 */
#include "computer/shop_plan.h"

#include "core/shop_purchase.h"

namespace spaceduel {

ShopPlan PlanPurchases(const Ship& ship, const ShipClass& cls, int16 money, const std::vector<int16>& wishes) {
    ShopPlan plan{{}, ship, money};
    for (int16 item : wishes) {
        if (item < 1 || item >= ItemDone || !CanAfford(plan.money, item)) continue;
        Ship after = plan.ship;
        int16 purse = plan.money;
        const PurchaseChange change = ApplyPurchase(after, cls, purse, item);
        // A colour, money spent on nothing, or on the weapon the mount already
        // holds: nothing that fights.
        const bool sameWeapon = change == PurchaseChange::SwapWeapon && after.rightWeapon == plan.ship.rightWeapon &&
                                after.leftWeapon == plan.ship.leftWeapon;
        if (change == PurchaseChange::Colour || change == PurchaseChange::Nothing || sameWeapon) continue;
        // Only now does the trial count. With 250 in hand and both caps far off, hull (100) leaves
        // 150, recharge (200) is passed over and energy (100) leaves 50.
        plan.ship = after;
        plan.money = purse;
        plan.bought.push_back(item);
    }
    return plan;
}

std::vector<int16> Purchases(const Ship& ship, const ShipClass& cls, int16 money, std::initializer_list<int16> wishes) {
    return PlanPurchases(ship, cls, money, std::vector<int16>(wishes)).bought;
}

}  // namespace spaceduel
