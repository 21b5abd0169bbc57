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
        pf.OpenScreen();
        FillShipClasses();
        Players[1].playerFlag = 1;
        Players[2].playerFlag = 0;
        NewShip(1, 1);
        NewShip(2, 1);
    }

    // A ship of a class with every stat at its class base, in the player's
    // start-up colours (red for player 1, green for player 2).
    static void NewShip(int player, int16 shipClass) {
        const ShipClass& c = ShipClasses[shipClass];
        const bool one = player == 1;
        InitShip(Players[player], one ? 4 : 2, one ? 12 : 10, 7, c.hull.base, c.hull.base, WeaponLaser, WeaponNone,
                 c.engineSpeed.base, c.turningSpeed.base, c.acceleration.base, c.breaksSpeed.base, one ? 500 : 100,
                 one ? 300 : 100, one ? 90 : 270, 0, shipClass, c.energy.base, c.energy.base, c.recharge.base,
                 c.weaponRange.base);
        Purses[player].keptClass = shipClass;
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

    Ship& one = Players[1];
    Ship& two = Players[2];
};

}  // namespace spaceduel
