#include "computer/hangar_choices.h"

#include "computer/shop_plan.h"
#include "core/game_state.h"
#include "core/shop_purchase.h"

namespace spaceduel {

namespace {

bool HoldsLaser(const Ship& ship) { return ship.rightWeapon == WeaponLaser || ship.leftWeapon == WeaponLaser; }

// The weapon range one more upgrade would give the ship, by the shop's own rule.
int RangeAfterUpgrade(const Ship& ship, const ShipClass& cls) {
    Ship probe = ship;
    int16 money = kMoneyCeiling;
    ApplyPurchase(probe, cls, money, ItemWeaponRange);
    return probe.weaponRange;
}

}  // namespace

std::vector<int16> ShoppingListFor(const HangarSkill& skill, const Ship& ship, const Ship& foe, int16 money) {
    if (!skill.shops) return {};
    const ShipClass& cls = game.ShipClasses[ship.shipClass];
    // Reach first (a longer laser hits from where the other cannot), but the
    // Star Fighter lives on its shield, which wants recharge.
    // Never a quicker turn: its coarser steps leave fewer lines to fire on.
    switch (ship.shipClass) {
        case ClassStarFighter:
            return Purchases(ship, cls, money,
                             {ItemRecharge, ItemAcceleration, ItemWeaponRange, ItemRecharge, ItemWeaponRange,
                              ItemLeftLauncher, ItemMaxHull, ItemMaxHull, ItemRecharge, ItemMaxEnergy});
        case ClassSpaceVoyager:
            return Purchases(ship, cls, money,
                             {ItemWeaponRange, ItemWeaponRange, ItemWeaponRange, ItemRecharge, ItemLeftLauncher,
                              ItemWeaponRange, ItemMaxHull, ItemMaxHull, ItemRecharge, ItemMaxEnergy});
        case ClassBattler:
            // Against a shorter laser (or none) reach only thins the shot out,
            // and against one that a step of reach does not outreach it buys
            // nothing to a pilot quick enough to fight close in: a quicker
            // start to close in first. Against an equal laser, reach gives it
            // the stretch the other cannot hit.
            if (foe.weaponRange < ship.weaponRange || !HoldsLaser(foe) ||
                (skill.closesIn && foe.weaponRange >= RangeAfterUpgrade(ship, cls)))
                return Purchases(ship, cls, money,
                                 {ItemAcceleration, ItemRecharge, ItemWeaponRange, ItemLeftLauncher, ItemRecharge,
                                  ItemMaxHull, ItemMaxHull, ItemMaxEnergy});
            return Purchases(ship, cls, money,
                             {ItemWeaponRange, ItemRecharge, ItemWeaponRange, ItemLeftLauncher, ItemRecharge,
                              ItemMaxHull, ItemMaxHull, ItemMaxEnergy});
        default:
            return Purchases(ship, cls, money,
                             {ItemWeaponRange, ItemAcceleration, ItemRecharge, ItemLeftLauncher, ItemRecharge,
                              ItemMaxHull, ItemMaxHull, ItemMaxEnergy});
    }
}

}  // namespace spaceduel
