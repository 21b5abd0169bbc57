#include "core/shop_purchase.h"

namespace spaceduel {

namespace {

// How a shop line changes a ship.
struct LineRule {
    enum Kind { None, Colour, Upgrade, Weapon } kind = None;
    int16 Ship::*field = nullptr;        // the colour, stat or mount it changes
    StatRange ShipClass::*range = nullptr;  // an upgrade's cap
    int16 step = 0;                      // an upgrade's step
    int16 weapon = WeaponNone;           // the WeaponKind a weapon line mounts
    int16 tradeInBonus = 0;              // a left mount trades in for more
};

constexpr int16 kLeftTradeInBonus = 50;

// By shop line, 1 to 18.
const NumberedTable<LineRule, kShopItems> kLineRules = {{
    LineRule{LineRule::Colour, &Ship::firstColour},
    LineRule{LineRule::Colour, &Ship::secondColour},
    LineRule{LineRule::Colour, &Ship::weaponColour},
    LineRule{LineRule::Upgrade, &Ship::maxHull, &ShipClass::hull, 5},
    LineRule{LineRule::Upgrade, &Ship::maxEnergy, &ShipClass::energy, 5},
    LineRule{LineRule::Upgrade, &Ship::recharge, &ShipClass::recharge, 1},
    LineRule{LineRule::Upgrade, &Ship::weaponRange, &ShipClass::weaponRange, 25},
    LineRule{LineRule::Upgrade, &Ship::engineSpeed, &ShipClass::engineSpeed, 1},
    LineRule{LineRule::Upgrade, &Ship::turningSpeed, &ShipClass::turningSpeed, 5},
    LineRule{LineRule::Upgrade, &Ship::acceleration, &ShipClass::acceleration, 1},
    LineRule{LineRule::Upgrade, &Ship::breaksSpeed, &ShipClass::breaksSpeed, 1},
    LineRule{LineRule::Weapon, &Ship::rightWeapon, nullptr, 0, WeaponLaser},
    LineRule{LineRule::Weapon, &Ship::leftWeapon, nullptr, 0, WeaponLaser, kLeftTradeInBonus},
    LineRule{LineRule::Weapon, &Ship::rightWeapon, nullptr, 0, WeaponLauncher},
    LineRule{LineRule::Weapon, &Ship::leftWeapon, nullptr, 0, WeaponLauncher, kLeftTradeInBonus},
    LineRule{LineRule::Weapon, &Ship::rightWeapon, nullptr, 0, WeaponFuton},
    LineRule{LineRule::Weapon, &Ship::leftWeapon, nullptr, 0, WeaponFuton, kLeftTradeInBonus},
    LineRule{},  // "Done"
}};

constexpr int16 kLastColour = 15;

}  // namespace

PurchaseChange PurchaseChangeOf(const Ship& ship, const ShipClass& cls, int16 item) {
    if (item < 1 || item > kShopItems) return PurchaseChange::Nothing;
    const LineRule& rule = kLineRules[item];
    switch (rule.kind) {
        case LineRule::Colour: return PurchaseChange::Colour;
        case LineRule::Upgrade:
            if (ship.*rule.field >= (cls.*rule.range).max) return PurchaseChange::Nothing;
            return item == ItemMaxHull || item == ItemMaxEnergy ? PurchaseChange::HullEnergy : PurchaseChange::Stat;
        case LineRule::Weapon:
            return ship.*rule.field == WeaponNone ? PurchaseChange::NewWeapon : PurchaseChange::SwapWeapon;
        case LineRule::None: break;
    }
    return PurchaseChange::Nothing;
}

bool CanAfford(int16 money, int16 item) { return item >= 1 && item <= kShopItems && ItemPrice[item] <= money; }

PurchaseChange ApplyPurchase(Ship& ship, const ShipClass& cls, int16& money, int16 item) {
    const PurchaseChange change = PurchaseChangeOf(ship, cls, item);
    if (item < 1 || item > kShopItems) return change;
    const LineRule& rule = kLineRules[item];
    AddMoney(money, -ItemPrice[item]);
    switch (change) {
        case PurchaseChange::Nothing: AddMoney(money, ItemPrice[item]); break;
        case PurchaseChange::Colour: {
            int16& colour = ship.*rule.field;
            colour = static_cast<int16>(colour + 1);
            if (colour == kLastColour + 1) colour = 1;  // never black
            break;
        }
        case PurchaseChange::HullEnergy:
        case PurchaseChange::Stat:
            ship.*rule.field = static_cast<int16>(ship.*rule.field + rule.step);
            if (item == ItemMaxHull) ship.hull = static_cast<int16>(ship.hull + rule.step);
            break;
        case PurchaseChange::SwapWeapon:
            AddMoney(money, TradeInValue[ship.*rule.field] + rule.tradeInBonus);
            [[fallthrough]];
        case PurchaseChange::NewWeapon: ship.*rule.field = rule.weapon; break;
    }
    return change;
}

}  // namespace spaceduel
