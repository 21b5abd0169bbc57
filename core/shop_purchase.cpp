/*
 * Turns a shop line's number into a change to a ship and its player's money, driven by a table
 * with one rule per line. PurchaseChangeOf classifies the purchase without touching anything;
 * ApplyPurchase asks it first, then moves the money and edits the ship through the same rule.
 * Neither checks that the money suffices: CanAfford is a separate question for the caller to ask
 * beforehand.
 */
#include "core/shop_purchase.h"

namespace spaceduel {

namespace {

// How a shop line changes a ship.
struct LineRule {
    enum Kind { None, Colour, Upgrade, Weapon } kind = None;
    // A pointer to member, so one constant rule serves whichever ship is passed in. It stays null
    // for "Done", which must therefore never reach a dereference.
    int16 Ship::*field = nullptr;           // the colour, stat or mount it changes
    StatRange ShipClass::*range = nullptr;  // an upgrade's cap
    int16 step = 0;                         // an upgrade's step
    int16 weapon = WeaponNone;              // the WeaponKind a weapon line mounts
    int16 tradeInBonus = 0;                 // a left mount trades in for more
};

constexpr int16 kLeftTradeInBonus = 50;

constexpr LineRule Colour(int16 Ship::*field) { return {LineRule::Colour, field}; }
constexpr LineRule Upgrade(int16 Ship::*field, StatRange ShipClass::*range, int16 step) {
    return {LineRule::Upgrade, field, range, step};
}
// The values fill LineRule in declaration order, so nullptr and 0 stand in for the range and step
// a weapon lacks; reordering the fields would break these helpers.
constexpr LineRule RightWeapon(int16 kind) { return {LineRule::Weapon, &Ship::rightWeapon, nullptr, 0, kind}; }
constexpr LineRule LeftWeapon(int16 kind) {
    return {LineRule::Weapon, &Ship::leftWeapon, nullptr, 0, kind, kLeftTradeInBonus};
}

// By shop line, 1 to 18.
constexpr NumberedTable<LineRule, kShopItems> kLineRules = {{
    Colour(&Ship::firstColour), Colour(&Ship::secondColour), Colour(&Ship::weaponColour),  // 1-3
    Upgrade(&Ship::maxHull, &ShipClass::hull, 5),                                          // 4
    Upgrade(&Ship::maxEnergy, &ShipClass::energy, 5),                                      // 5
    Upgrade(&Ship::recharge, &ShipClass::recharge, 1),                                     // 6
    Upgrade(&Ship::weaponRange, &ShipClass::weaponRange, 25),                              // 7
    Upgrade(&Ship::engineSpeed, &ShipClass::engineSpeed, 1),                               // 8
    Upgrade(&Ship::turningSpeed, &ShipClass::turningSpeed, 5),                             // 9
    Upgrade(&Ship::acceleration, &ShipClass::acceleration, 1),                             // 10
    Upgrade(&Ship::breaksSpeed, &ShipClass::breaksSpeed, 1),                               // 11
    RightWeapon(WeaponLaser), LeftWeapon(WeaponLaser),                                     // 12, 13
    RightWeapon(WeaponLauncher), LeftWeapon(WeaponLauncher),                               // 14, 15
    RightWeapon(WeaponFuton), LeftWeapon(WeaponFuton),                                     // 16, 17
    LineRule{},                                                                            // 18, "Done"
}};

constexpr int16 kLastColour = 15;

}  // namespace

PurchaseChange PurchaseChangeOf(const Ship& ship, const ShipClass& cls, int16 item) {
    if (item < 1 || item > kShopItems) return PurchaseChange::Nothing;
    const LineRule& rule = kLineRules[item];
    switch (rule.kind) {
        case LineRule::Colour: return PurchaseChange::Colour;
        case LineRule::Upgrade:
            // Only the value before the step is compared: with a maximum of 52 and a step of 5, 50
            // still goes up, to 55, and the next purchase changes nothing.
            if (ship.*rule.field >= (cls.*rule.range).max) return PurchaseChange::Nothing;
            return item == ItemMaxHull || item == ItemMaxEnergy ? PurchaseChange::HullEnergy : PurchaseChange::Stat;
        case LineRule::Weapon:
            // The weapon being bought is not compared, so buying the kind already mounted is a
            // swap too.
            return ship.*rule.field == WeaponNone ? PurchaseChange::NewWeapon : PurchaseChange::SwapWeapon;
        case LineRule::None: break;
    }
    return PurchaseChange::Nothing;
}

bool CanAfford(int16 money, int16 item) { return item >= 1 && item <= kShopItems && ItemPrice[item] <= money; }

PurchaseChange ApplyPurchase(Ship& ship, const ShipClass& cls, int16& money, int16 item) {
    const PurchaseChange change = PurchaseChangeOf(ship, cls, item);
    // Must come before the table and price lookups below, which an item outside 1 to 18 would
    // index out of range.
    if (item < 1 || item > kShopItems) return change;
    const LineRule& rule = kLineRules[item];
    AddMoney(money, -ItemPrice[item]);
    switch (change) {
        case PurchaseChange::Nothing: AddMoney(money, ItemPrice[item]); break;
        case PurchaseChange::Colour: {
            int16& colour = ship.*rule.field;
            colour = static_cast<int16>(colour + 1);
            // Colour 15 steps to 16, which becomes 1.
            if (colour == kLastColour + 1) colour = 1;  // never black
            break;
        }
        case PurchaseChange::HullEnergy:
        case PurchaseChange::Stat:
            ship.*rule.field = static_cast<int16>(ship.*rule.field + rule.step);
            // The damage taken stays the same: 40 of 50 becomes 45 of 55. Buying max energy leaves
            // the current energy alone.
            if (item == ItemMaxHull) ship.hull = static_cast<int16>(ship.hull + rule.step);
            break;
        case PurchaseChange::SwapWeapon:
            // The old weapon is read from the mount here, so this must run before the case below
            // overwrites it.
            AddMoney(money, TradeInValue[ship.*rule.field] + rule.tradeInBonus);
            [[fallthrough]];
        case PurchaseChange::NewWeapon: ship.*rule.field = rule.weapon; break;
    }
    return change;
}

}  // namespace spaceduel
