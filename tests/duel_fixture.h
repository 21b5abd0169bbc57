#pragma once
// Two fresh ships placed for the duel, as the hangar leaves them after a
// first round with no purchases: player 1 at (500, 300) heading 90, player 2
// at (100, 100) heading 270, both at rest with a laser on the right mount.

#include "battle/battle_loop.h"
#include "game_test.h"

namespace spaceduel {

class DuelTest : public GameTest {
protected:
    DuelTest() {
        OpenScreen();
        FillShipClasses();
        game.Players[1].playerFlag = 1;
        game.Players[2].playerFlag = 0;
        NewShip(1, 1);
        NewShip(2, 1);
    }

    // A ship of a class with every stat at its class base, in the player's
    // start-up colours (red for player 1, green for player 2).
    static void NewShip(int player, int16 shipClass) {
        const ShipClass& c = game.ShipClasses[shipClass];
        const bool one = player == 1;
        const BattleStart start = kBattleStart[player];
        InitShip(game.Players[player],
                 {.firstColour = int16(one ? 4 : 2), .secondColour = int16(one ? 12 : 10), .weaponColour = 7,
                  .maxHull = c.hull.base, .hull = c.hull.base, .rightWeapon = WeaponLaser, .leftWeapon = WeaponNone,
                  .engineSpeed = c.engineSpeed.base, .turningSpeed = c.turningSpeed.base,
                  .acceleration = c.acceleration.base, .breaksSpeed = c.breaksSpeed.base, .x = start.x,
                  .y = start.y, .heading = start.heading, .speed = 0, .shipClass = shipClass,
                  .maxEnergy = c.energy.base, .energy = c.energy.base, .recharge = c.recharge.base,
                  .weaponRange = c.weaponRange.base});
        game.Purses[player].keptClass = shipClass;
    }

    // Puts a ship's centre at a place, exact and pixel position alike.
    static void Place(Ship& s, int16 x, int16 y, int16 heading) {
        s.x = x;
        s.y = y;
        s.exactX = x;
        s.exactY = y;
        s.heading = heading;
    }

    // Runs the duel until the key script is used up.
    void RunToEndOfScript() { EXPECT_THROW(RunBattle(), RunStopped); }

    Ship& one = game.Players[1];
    Ship& two = game.Players[2];
};

}  // namespace spaceduel
