/*
 * Checks the values a ship and a purse start from, and how money is added. The first test runs the
 * whole start-up and reads both players back from the global game state; the second calls InitShip
 * directly on a local ship, to separate what it stores or resets from what it leaves alone. The
 * last needs no set-up of its own, since AddMoney works on whatever amount it is handed.
 */
#include <gtest/gtest.h>

#include "game_test.h"

namespace spaceduel {
namespace {

class GameData : public GameTest {};

TEST_F(GameData, StartUpGivesBothPlayersMoneyColoursAndFlags) {
    game.Players[1].modeTimer = 7;  // InitShip leaves the timer alone
    SetUpGameData();
    EXPECT_FALSE(game.quitFlag);
    for (int p = 1; p <= 2; ++p) {
        EXPECT_EQ(game.Purses[p].money, 750);
        EXPECT_EQ(game.Purses[p].keptClass, ClassNone);
    }
    const Ship& one = game.Players[1];
    const Ship& two = game.Players[2];
    EXPECT_EQ(one.playerFlag, 1);
    EXPECT_EQ(two.playerFlag, 0);  // player 2's flag is 0, not 2
    // Addresses are compared, not values: both helpers must lead to the game's own objects, so
    // that a change made through them reaches the real ship or purse.
    EXPECT_EQ(&Opponent(one), &two);
    EXPECT_EQ(&Opponent(two), &one);
    EXPECT_EQ(&PurseOf(two), &game.Purses[2]);

    EXPECT_EQ(one.firstColour, 4);
    EXPECT_EQ(one.secondColour, 12);
    EXPECT_EQ(one.weaponColour, 7);
    EXPECT_EQ(two.firstColour, 2);
    EXPECT_EQ(two.secondColour, 10);
    EXPECT_EQ(two.savedSecondColour, 10);
    EXPECT_EQ(one.x, 450);
    EXPECT_EQ(two.x, 200);
    EXPECT_EQ(two.exactX, 200.0);
    EXPECT_EQ(two.exactY, 200.0);
    EXPECT_EQ(one.heading, 90);
    EXPECT_EQ(one.engineSpeed, 5);
    EXPECT_EQ(one.hull, 0);
    EXPECT_EQ(one.rightWeapon, WeaponLaser);
    EXPECT_EQ(one.leftWeapon, WeaponNone);
    EXPECT_EQ(one.missileLife, -1);
    EXPECT_EQ(one.futonLife, -1);
    EXPECT_EQ(one.modeTimer, 7);
}

TEST_F(GameData, InitShipStoresValuesAndResetsTheRunningState) {
    // The Spider's base values are read from the class table below, and this test does not go
    // through SetUpGameData, so the table is filled first.
    FillShipClasses();
    Ship s;
    // Three values set before the call: the mode must return to normal, while the flag and
    // missileX must survive.
    s.playerFlag = 1;
    s.mode = ModeCloaked;
    s.missileX = 33;
    const ShipClass& spider = game.ShipClasses[4];
    InitShip(s, {.firstColour = 6, .secondColour = 13, .weaponColour = 11, .maxHull = spider.hull.base,
                 .hull = spider.hull.base, .rightWeapon = WeaponLaser, .leftWeapon = WeaponNone,
                 .engineSpeed = spider.engineSpeed.base, .turningSpeed = spider.turningSpeed.base,
                 .acceleration = spider.acceleration.base, .breaksSpeed = spider.breaksSpeed.base, .x = 500, .y = 300,
                 .heading = 90, .speed = 0, .shipClass = ClassSpider, .maxEnergy = spider.energy.base,
                 .energy = spider.energy.base, .recharge = spider.recharge.base,
                 .weaponRange = spider.weaponRange.base});
    // A fresh Spider.
    EXPECT_EQ(s.hull, 150);
    EXPECT_EQ(s.maxHull, 150);
    EXPECT_EQ(s.energy, 125);
    EXPECT_EQ(s.maxEnergy, 125);
    EXPECT_EQ(s.recharge, 1);
    EXPECT_EQ(s.engineSpeed, 6);
    EXPECT_EQ(s.turningSpeed, 15);
    EXPECT_EQ(s.acceleration, 1);
    EXPECT_EQ(s.breaksSpeed, 1);
    EXPECT_EQ(s.weaponRange, 150);
    EXPECT_EQ(s.shipClass, ClassSpider);
    EXPECT_EQ(s.savedFirstColour, 6);
    EXPECT_EQ(s.savedWeaponColour, 11);
    EXPECT_EQ(s.exactX, 500.0);
    EXPECT_EQ(s.exactY, 300.0);
    EXPECT_EQ(s.mode, ModeNormal);
    EXPECT_EQ(s.playerFlag, 1);
    EXPECT_EQ(s.missileX, 33);
}

TEST_F(GameData, MoneySaturatesInsteadOfWrapping) {
    struct Case {
        int16 start;
        int amount;
        int16 want;
    };
    // 32700 + 67 lands exactly on the int16 maximum, while 32700 + 350 = 33050 is held at 32767.
    // The last row shows that a full purse can still pay.
    const Case cases[] = {
        {750, 260, 1010},
        {32700, 67, 32767},
        {32700, 350, 32767},   // a win that would have wrapped into debt
        {32767, 350, 32767},
        {1000, -350, 650},
        {32767, -300, 32467},
    };
    for (const Case& c : cases) {
        // AddMoney changes its argument in place, so each case works on a copy.
        int16 money = c.start;
        AddMoney(money, c.amount);
        EXPECT_EQ(money, c.want) << c.start << " + " << c.amount;
    }
}

}  // namespace
}  // namespace spaceduel
