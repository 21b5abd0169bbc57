/*
 * Holds the shop's fixed prices and puts the shared game state into its starting condition.
 * SetUpGameData fills the class table, resets the purses, marks whose ship is whose and passes
 * both ships through InitShip. Those marks are what Opponent and PurseOf later go by to find the
 * other ship or the owner's money.
 */
#include "core/game_data.h"

#include <algorithm>

#include "core/game_state.h"

namespace spaceduel {

// Entries stand in ShopItem order, counted from 1: ItemPrice[ItemRecharge] is the sixth, 200. One
// dropped from the middle still compiles, but moves every later price up a line and leaves a 0 at
// the end.
const NumberedTable<int16, kShopItems> ItemPrice = {{
    0, 0, 0,                      // colours
    100, 100, 200, 150, 200, 75,  // hull, energy, recharge, range, engine, turning
    50, 50,                       // acceleration, breaks
    300, 350, 300, 350, 350, 400, // lasers, launchers, futons: right then left
    0,                            // Done
}};

// The same sums as the right mount's prices. WeaponNone has no entry, so an empty mount must not
// be looked up here.
const NumberedTable<int16, 3> TradeInValue = {{300, 300, 350}};

// Goes by the flag and not the address, so a copy of a ship finds its opponent too. Player 2's
// flag is 0, not 2.
Ship& Opponent(const Ship& ship) { return ship.playerFlag == 1 ? game.Players[2] : game.Players[1]; }

Purse& PurseOf(const Ship& ship) { return ship.playerFlag == 1 ? game.Purses[1] : game.Purses[2]; }

void InitShip(Ship& ship, const ShipSetup& s) {
    ship.firstColour = s.firstColour;
    ship.secondColour = s.secondColour;
    ship.weaponColour = s.weaponColour;
    ship.maxHull = s.maxHull;
    ship.hull = s.hull;
    ship.rightWeapon = s.rightWeapon;
    ship.leftWeapon = s.leftWeapon;
    ship.engineSpeed = s.engineSpeed;
    ship.turningSpeed = s.turningSpeed;
    ship.acceleration = s.acceleration;
    ship.breaksSpeed = s.breaksSpeed;
    ship.x = s.x;
    ship.y = s.y;
    ship.heading = s.heading;
    ship.speed = s.speed;
    ship.shipClass = s.shipClass;
    ship.maxEnergy = s.maxEnergy;
    ship.energy = s.energy;
    ship.recharge = s.recharge;
    ship.weaponRange = s.weaponRange;
    ship.savedFirstColour = s.firstColour;
    ship.savedSecondColour = s.secondColour;
    ship.savedWeaponColour = s.weaponColour;
    ship.exactX = s.x;
    ship.exactY = s.y;
    ship.mode = ModeNormal;
    // A Ship's own default life is 0, which does not mean an empty slot, so both are set to -1
    // here.
    ship.missileLife = -1;
    ship.futonLife = -1;
}

void FillShipClasses() {
    // By ShipClassId.
    auto& classes = game.ShipClasses;
    // Each pair is base, then max: a new Star Fighter has 100 hull and upgrades end at 200. C++
    // wants the named fields in the order ShipClass declares them; a number left out becomes 0.
    classes[1] = {.cost = 500, .name = "Star Fighter", .special1Name = "Circle Maneuver",
                  .special2Name = "Plasma Shield", .hull = {100, 200}, .energy = {100, 150}, .recharge = {1, 5},
                  .engineSpeed = {3, 18}, .turningSpeed = {15, 30}, .acceleration = {1, 3}, .breaksSpeed = {1, 3},
                  .weaponRange = {100, 200}};
    classes[2] = {.cost = 450, .name = "Space Voyager", .special1Name = "Hyper Space Jump",
                  .special2Name = "Change Shape", .hull = {150, 250}, .energy = {100, 150}, .recharge = {1, 4},
                  .engineSpeed = {2, 14}, .turningSpeed = {15, 30}, .acceleration = {1, 3}, .breaksSpeed = {1, 3},
                  .weaponRange = {50, 250}};
    classes[3] = {.cost = 600, .name = "Battler", .special1Name = "Attack Maneuver",
                  .special2Name = "Escape Maneuver", .hull = {125, 250}, .energy = {100, 175}, .recharge = {1, 7},
                  .engineSpeed = {4, 21}, .turningSpeed = {15, 30}, .acceleration = {1, 4}, .breaksSpeed = {1, 4},
                  .weaponRange = {100, 200}};
    classes[4] = {.cost = 550, .name = "Spider", .special1Name = "Disappear", .special2Name = "Regeneration",
                  .hull = {150, 200}, .energy = {125, 200}, .recharge = {1, 4}, .engineSpeed = {6, 16},
                  .turningSpeed = {15, 30}, .acceleration = {1, 3}, .breaksSpeed = {1, 4},
                  .weaponRange = {150, 175}};
}

void SetUpGameData() {
    game.quitFlag = false;
    FillShipClasses();
    for (int p = 1; p <= 2; ++p) {
        game.Purses[p].keptClass = ClassNone;
        game.Purses[p].money = kMoneyFloor;
    }
    // InitShip does not touch the flags, so they are set here. With both at 0, Opponent would give
    // player 1's ship itself.
    game.Players[1].playerFlag = 1;
    game.Players[2].playerFlag = 0;
    // Only the colours and playerFlag matter: the first hangar sets both
    // ships up again from the classes the players choose.
    const ShipSetup startUp = {.firstColour = 4, .secondColour = 12, .weaponColour = 7, .maxHull = 0, .hull = 0,
                               .rightWeapon = WeaponLaser, .leftWeapon = WeaponNone, .engineSpeed = 5,
                               .turningSpeed = 15, .acceleration = 1, .breaksSpeed = 1, .x = 450, .y = 200,
                               .heading = 90, .speed = 0, .shipClass = ClassStarFighter, .maxEnergy = 0,
                               .energy = 0, .recharge = 0, .weaponRange = 0};
    InitShip(game.Players[1], startUp);
    // A copy, so a change to startUp reaches both ships except in the two hull colours and x.
    ShipSetup two = startUp;
    two.firstColour = 2;
    two.secondColour = 10;
    two.x = 200;
    InitShip(game.Players[2], two);
}

void AddMoney(int16& money, int amount) {
    // The sum is made in int and clamped before it is narrowed: 32700 + 100 gives 32767, not a
    // negative number. The lower end is -32768, so a debt is kept and not raised to 0.
    money = static_cast<int16>(std::clamp(money + amount, -32768, static_cast<int>(kMoneyCeiling)));
}

}  // namespace spaceduel
