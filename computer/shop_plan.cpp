#include "computer/shop_plan.h"

namespace spaceduel {

namespace {

// Raises `field` by `step` while it is below `cap`; false at the cap.
bool Raise(int16& field, int16 cap, int step) {
    if (field >= cap) return false;
    field = static_cast<int16>(field + step);
    return true;
}

// The purchase's effect on the ship, as the shop makes it; false when the
// shop would sell nothing (cap reached, the same weapon already mounted).
bool Apply(Ship& ship, const ShipClass& cls, int16 item, int& money) {
    auto weapon = [&](int16& mount, bool left, int16 kind) {
        if (mount == kind) return false;
        if (mount != WeaponNone) money += TradeInValue[mount] + (left ? 50 : 0);
        mount = kind;
        return true;
    };
    switch (item) {
        case ItemMaxHull:
            if (!Raise(ship.maxHull, cls.hull.max, 5)) return false;
            ship.hull = static_cast<int16>(ship.hull + 5);
            return true;
        case ItemMaxEnergy: return Raise(ship.maxEnergy, cls.energy.max, 5);
        case ItemRecharge: return Raise(ship.recharge, cls.recharge.max, 1);
        case ItemWeaponRange: return Raise(ship.weaponRange, cls.weaponRange.max, 25);
        case ItemEngineSpeed: return Raise(ship.engineSpeed, cls.engineSpeed.max, 1);
        case ItemTurningSpeed: return Raise(ship.turningSpeed, cls.turningSpeed.max, 5);
        case ItemAcceleration: return Raise(ship.acceleration, cls.acceleration.max, 1);
        case ItemBreaksSpeed: return Raise(ship.breaksSpeed, cls.breaksSpeed.max, 1);
        case ItemRightLaser: return weapon(ship.rightWeapon, false, WeaponLaser);
        case ItemLeftLaser: return weapon(ship.leftWeapon, true, WeaponLaser);
        case ItemRightLauncher: return weapon(ship.rightWeapon, false, WeaponLauncher);
        case ItemLeftLauncher: return weapon(ship.leftWeapon, true, WeaponLauncher);
        case ItemRightFuton: return weapon(ship.rightWeapon, false, WeaponFuton);
        case ItemLeftFuton: return weapon(ship.leftWeapon, true, WeaponFuton);
        default: return false;  // colours and "Done" change nothing that fights
    }
}

}  // namespace

std::vector<int16> Purchases(Ship ship, const ShipClass& cls, int16 money, std::initializer_list<int16> wishes) {
    std::vector<int16> bought;
    int purse = money;
    for (int16 item : wishes) {
        if (item < 1 || item >= ItemDone) continue;
        const int price = ItemPrice[item];
        if (price > purse) continue;
        int after = purse - price;
        if (!Apply(ship, cls, item, after)) continue;
        purse = after;
        bought.push_back(item);
    }
    return bought;
}

}  // namespace spaceduel
