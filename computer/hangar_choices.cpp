#include "computer/hangar_choices.h"

#include <cmath>

#include "computer/shop_plan.h"
#include "core/duel_rules.h"
#include "core/game_state.h"
#include "core/shop_purchase.h"

namespace spaceduel {

namespace {

bool Holds(const Ship& ship, int16 kind) { return ship.rightWeapon == kind || ship.leftWeapon == kind; }

// The weapon range one more upgrade would give the ship, by the shop's own rule.
int RangeAfterUpgrade(const Ship& ship, const ShipClass& cls) {
    Ship probe = ship;
    int16 money = kMoneyCeiling;
    ApplyPurchase(probe, cls, money, ItemWeaponRange);
    return probe.weaponRange;
}

// How much each class is worth to the computer against a ship it knows
// nothing of: the Star Fighter's shield carries most duels, the Voyager's
// reach or missiles the next most, the Spider and the Battler fewer.
constexpr double kClassWorth[kClassCount + 1] = {0, 5, 3, 2, 1};

}  // namespace

void HangarChoices::DuelBegins(const Ship& own, const Ship& foe) {
    lastClass_ = own.shipClass;
    if (Holds(foe, WeaponLauncher) || Holds(foe, WeaponFuton)) seen_.homes = true;
}

void HangarChoices::FoeSpecial(const Ship& foe, int which) {
    // What the press does shows on the ship; its energy gauge shows whether it can.
    if (foe.shipClass == ClassSpider && which == 1 && foe.energy >= kDisappearEnergy) seen_.hides = true;
    if (foe.shipClass == ClassStarFighter && which == 2 && foe.energy >= kPlasmaShieldEnergy) seen_.shields = true;
}

void HangarChoices::FoeFires(int16 kind) {
    if (kind == WeaponLauncher || kind == WeaponFuton) seen_.homes = true;
}

void HangarChoices::ShipLost() {
    if (lastClass_ != ClassNone) ++seen_.lostWith[lastClass_];
    lastClass_ = ClassNone;
}

bool HangarChoices::Homes(const Ship* foe) const {
    return seen_.homes || (foe && (Holds(*foe, WeaponLauncher) || Holds(*foe, WeaponFuton)));
}

bool HangarChoices::HardToAimAt(const Ship* foe) const {
    // What it has been seen to do, not what its class could: most ships
    // that could hide or shield fight on in the open.
    return seen_.hides || seen_.shields || Homes(foe);
}

int HangarChoices::ClassToBuy(int16 money, const std::function<int(int)>& draw) const {
    double worth[kClassCount + 1] = {};
    double total = 0;
    for (int c = ClassStarFighter; c <= ClassSpider; ++c) {
        if (game.ShipClasses[c].cost > money) continue;
        worth[c] = kClassWorth[c];
        // Missiles find a ship that goes unseen and outlast a shield, and
        // outreach a ship that keeps away: the Voyager trades its laser for a
        // launcher at no cost.
        if (c == ClassSpaceVoyager && HardToAimAt(nullptr)) worth[c] *= 3;
        // Only the shield and the jump answer homing weapons.
        if (seen_.homes && (c == ClassBattler || c == ClassSpider)) worth[c] /= 2;
        // A class this ship has destroyed is chosen less each time.
        worth[c] *= std::pow(0.5, seen_.lostWith[c]);
        total += worth[c];
    }
    if (total <= 0) {
        // Nothing affordable: the cheapest, which the screen will not sell either.
        int cheapest = ClassStarFighter;
        for (int c = ClassStarFighter; c <= ClassSpider; ++c)
            if (game.ShipClasses[c].cost < game.ShipClasses[cheapest].cost) cheapest = c;
        return cheapest;
    }
    // A draw in thousandths of the whole worth.
    double at = draw(1000) * total / 1000.0;
    for (int c = ClassStarFighter; c <= ClassSpider; ++c) {
        if (worth[c] <= 0) continue;
        if (at < worth[c]) return c;
        at -= worth[c];
    }
    for (int c = ClassSpider; c >= ClassStarFighter; --c)
        if (worth[c] > 0) return c;
    return ClassStarFighter;
}

std::vector<int16> HangarChoices::ShoppingList(const Ship& ship, const Ship& foe, int16 money) const {
    if (!skill_.shops) return {};
    const ShipClass& cls = game.ShipClasses[ship.shipClass];
    // Round by round: what the first round's money buys first, then a
    // launcher on the free left mount (a missile finds what the laser
    // cannot), then reach, recharge and hull. Never a quicker turn: its
    // coarser steps leave fewer lines to fire on.
    switch (ship.shipClass) {
        case ClassStarFighter:
            // It lives on its shield, which wants recharge.
            return Purchases(ship, cls, money,
                             {ItemRecharge, ItemAcceleration, ItemLeftLauncher, ItemWeaponRange, ItemRecharge,
                              ItemWeaponRange, ItemMaxHull, ItemMaxHull, ItemRecharge, ItemMaxEnergy});
        case ClassSpaceVoyager:
            // Against a ship the laser cannot be laid on, the right launcher
            // for the laser (the trade-in pays it) and a futon beside it;
            // else reach, which no other class matches.
            if (HardToAimAt(&foe))
                return Purchases(ship, cls, money,
                                 {ItemRightLauncher, ItemRecharge, ItemMaxHull, ItemLeftFuton, ItemRecharge,
                                  ItemMaxHull, ItemMaxEnergy, ItemRecharge});
            return Purchases(ship, cls, money,
                             {ItemWeaponRange, ItemWeaponRange, ItemWeaponRange, ItemRecharge, ItemLeftLauncher,
                              ItemWeaponRange, ItemMaxHull, ItemMaxHull, ItemRecharge, ItemMaxEnergy});
        case ClassBattler: {
            // Against an equal laser, one step of reach gives it the stretch
            // the other cannot hit. Against a shorter laser (or none) reach
            // only thins the shot out: a quicker start. Against a longer one
            // it buys nothing: a quicker start to a pilot quick enough to
            // fight close in, else the hull to outlast it.
            // Reach buys nothing against a shield either, nor against homing
            // weapons fired from out of reach: hull, to outlast them.
            const bool outlasts = !skill_.closesIn && (seen_.shields || Homes(&foe));
            if (!outlasts && Holds(foe, WeaponLaser) && foe.weaponRange >= ship.weaponRange &&
                foe.weaponRange < RangeAfterUpgrade(ship, cls))
                return Purchases(ship, cls, money,
                                 {ItemWeaponRange, ItemRecharge, ItemWeaponRange, ItemLeftLauncher, ItemRecharge,
                                  ItemMaxHull, ItemMaxHull, ItemMaxEnergy});
            if (!outlasts && (skill_.closesIn || !Holds(foe, WeaponLaser) || foe.weaponRange < ship.weaponRange))
                return Purchases(ship, cls, money,
                                 {ItemAcceleration, ItemRecharge, ItemWeaponRange, ItemLeftLauncher, ItemRecharge,
                                  ItemMaxHull, ItemMaxHull, ItemMaxEnergy});
            return Purchases(ship, cls, money,
                             {ItemMaxHull, ItemRecharge, ItemLeftLauncher, ItemAcceleration, ItemMaxHull, ItemRecharge,
                              ItemWeaponRange, ItemMaxEnergy});
        }
        default:
            // Missiles take a fixed bite, and a ship that fires them from out
            // of reach keeps out of a longer laser's reach too: hull first.
            if (Homes(&foe))
                return Purchases(
                    ship, cls, money,
                    {ItemMaxHull, ItemMaxHull, ItemLeftLauncher, ItemRecharge, ItemRecharge, ItemMaxEnergy});
            return Purchases(ship, cls, money,
                             {ItemWeaponRange, ItemAcceleration, ItemLeftLauncher, ItemRecharge, ItemRecharge,
                              ItemMaxHull, ItemMaxHull, ItemMaxEnergy});
    }
}

}  // namespace spaceduel
