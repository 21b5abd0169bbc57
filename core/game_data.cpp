#include "core/game_data.h"

#include <algorithm>

#include "core/run_status.h"

namespace spaceduel {

NumberedTable<ShipClass, kClassCount> ShipClasses;
NumberedTable<Ship, 2> Players;
NumberedTable<Purse, 2> Purses;

const NumberedTable<int16, kShopItems> ItemPrice = {{
    0, 0, 0,                      // colours
    100, 100, 200, 150, 200, 75,  // hull, energy, recharge, range, engine, turning
    50, 50,                       // acceleration, breaks
    300, 350, 300, 350, 350, 400, // lasers, launchers, futons: right then left
    0,                            // Done
}};

const NumberedTable<int16, 3> TradeInValue = {{300, 300, 350}};

int16 scratchCounter = 0;
uint8_t lastKey = 0;
bool quitFlag = false;

Ship& Opponent(const Ship& ship) { return ship.playerFlag == 1 ? Players[2] : Players[1]; }

Purse& PurseOf(const Ship& ship) { return ship.playerFlag == 1 ? Purses[1] : Purses[2]; }

void InitShip(Ship& ship, int16 firstColour, int16 secondColour, int16 weaponColour, int16 maxHull, int16 hull,
              int16 rightWeapon, int16 leftWeapon, int16 engineSpeed, int16 turningSpeed, int16 acceleration,
              int16 breaksSpeed, int16 x, int16 y, int16 heading, int16 speed, int16 shipClass, int16 maxEnergy,
              int16 energy, int16 recharge, int16 weaponRange) {
    ship.firstColour = firstColour;
    ship.secondColour = secondColour;
    ship.weaponColour = weaponColour;
    ship.maxHull = maxHull;
    ship.hull = hull;
    ship.rightWeapon = rightWeapon;
    ship.leftWeapon = leftWeapon;
    ship.engineSpeed = engineSpeed;
    ship.turningSpeed = turningSpeed;
    ship.acceleration = acceleration;
    ship.breaksSpeed = breaksSpeed;
    ship.x = x;
    ship.y = y;
    ship.heading = heading;
    ship.speed = speed;
    ship.shipClass = shipClass;
    ship.maxEnergy = maxEnergy;
    ship.energy = energy;
    ship.recharge = recharge;
    ship.weaponRange = weaponRange;
    ship.savedFirstColour = firstColour;
    ship.savedSecondColour = secondColour;
    ship.savedWeaponColour = weaponColour;
    ship.exactX = x;
    ship.exactY = y;
    ship.mode = ModeNormal;
    ship.missileLife = -1;
    ship.futonLife = -1;
}

void FillShipClasses() {
    //            cost name              special 1           special 2
    //            hull        energy      recharge  engine   turning   accel   breaks  range
    ShipClasses[1] = {500, "Star Fighter", "Circle Maneuver", "Plasma Shield",
                      {100, 200}, {100, 150}, {1, 5}, {3, 18}, {15, 30}, {1, 3}, {1, 3}, {100, 200}};
    ShipClasses[2] = {450, "Space Voyager", "Hyper Space Jump", "Change Shape",
                      {150, 250}, {100, 150}, {1, 4}, {2, 14}, {15, 30}, {1, 3}, {1, 3}, {50, 250}};
    ShipClasses[3] = {600, "Battler", "Attack Maneuver", "Escape Maneuver",
                      {125, 250}, {100, 175}, {1, 7}, {4, 21}, {15, 30}, {1, 4}, {1, 4}, {100, 200}};
    ShipClasses[4] = {550, "Spider", "Disappear", "Regeneration",
                      {150, 200}, {125, 200}, {1, 4}, {6, 16}, {15, 30}, {1, 3}, {1, 4}, {150, 175}};
}

void SetUpGameData() {
    quitFlag = false;
    FillShipClasses();
    for (int p = 1; p <= 2; ++p) {
        Purses[p].keptClass = 0;
        Purses[p].money = kMoneyFloor;
    }
    Players[1].playerFlag = 1;
    Players[2].playerFlag = 0;
    // Only the colours and playerFlag matter: the first hangar sets both
    // ships up again from the classes the players choose.
    InitShip(Players[1], 4, 12, 7, 0, 0, WeaponLaser, WeaponNone, 5, 15, 1, 1, 450, 200, 90, 0, 1, 0, 0, 0, 0);
    InitShip(Players[2], 2, 10, 7, 0, 0, WeaponLaser, WeaponNone, 5, 15, 1, 1, 200, 200, 90, 0, 1, 0, 0, 0, 0);
}

void ResetGameData() {
    ShipClasses = {};
    Players = {};
    Purses = {};
    scratchCounter = 0;
    lastKey = 0;
    quitFlag = false;
    runStatus = {};
}

void AddMoney(int16& money, int amount) {
    money = static_cast<int16>(std::clamp(money + amount, -32768, static_cast<int>(kMoneyCeiling)));
}

}  // namespace spaceduel
