#include <gtest/gtest.h>

#include "game_test.h"

namespace spaceduel {
namespace {

class GameData : public GameTest {};

TEST_F(GameData, ClassTableHoldsTheFourClasses) {
    FillShipClasses();
    struct Row {
        int cls;
        int cost;
        const char* name;
        const char* s1;
        const char* s2;
        StatRange hull, energy, recharge, engine, turning, accel, breaks, range;
    };
    const Row rows[] = {
        {1, 500, "Star Fighter", "Circle Maneuver", "Plasma Shield",
         {100, 200}, {100, 150}, {1, 5}, {3, 18}, {15, 30}, {1, 3}, {1, 3}, {100, 200}},
        {2, 450, "Space Voyager", "Hyper Space Jump", "Change Shape",
         {150, 250}, {100, 150}, {1, 4}, {2, 14}, {15, 30}, {1, 3}, {1, 3}, {50, 250}},
        {3, 600, "Battler", "Attack Maneuver", "Escape Maneuver",
         {125, 250}, {100, 175}, {1, 7}, {4, 21}, {15, 30}, {1, 4}, {1, 4}, {100, 200}},
        {4, 550, "Spider", "Disappear", "Regeneration",
         {150, 200}, {125, 200}, {1, 4}, {6, 16}, {15, 30}, {1, 3}, {1, 4}, {150, 175}},
    };
    auto same = [](StatRange a, StatRange b) { return a.base == b.base && a.max == b.max; };
    for (const Row& r : rows) {
        const ShipClass& c = game.ShipClasses[r.cls];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(c.cost, r.cost);
        EXPECT_EQ(c.name, r.name);
        EXPECT_EQ(c.special1Name, r.s1);
        EXPECT_EQ(c.special2Name, r.s2);
        EXPECT_TRUE(same(c.hull, r.hull));
        EXPECT_TRUE(same(c.energy, r.energy));
        EXPECT_TRUE(same(c.recharge, r.recharge));
        EXPECT_TRUE(same(c.engineSpeed, r.engine));
        EXPECT_TRUE(same(c.turningSpeed, r.turning));
        EXPECT_TRUE(same(c.acceleration, r.accel));
        EXPECT_TRUE(same(c.breaksSpeed, r.breaks));
        EXPECT_TRUE(same(c.weaponRange, r.range));
    }
}

TEST_F(GameData, StartUpGivesBothPlayersMoneyColoursAndFlags) {
    game.Players[1].modeTimer = 7;  // InitShip leaves the timer alone
    SetUpGameData();
    EXPECT_FALSE(game.quitFlag);
    for (int p = 1; p <= 2; ++p) {
        EXPECT_EQ(game.Purses[p].money, 750);
        EXPECT_EQ(game.Purses[p].keptClass, 0);
    }
    const Ship& one = game.Players[1];
    const Ship& two = game.Players[2];
    EXPECT_EQ(one.playerFlag, 1);
    EXPECT_EQ(two.playerFlag, 0);  // player 2's flag is 0, not 2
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
    FillShipClasses();
    Ship s;
    s.playerFlag = 1;
    s.mode = ModeCloaked;
    s.missileX = 33;
    const ShipClass& spider = game.ShipClasses[4];
    InitShip(s, 6, 13, 11, spider.hull.base, spider.hull.base, WeaponLaser, WeaponNone, spider.engineSpeed.base,
             spider.turningSpeed.base, spider.acceleration.base, spider.breaksSpeed.base, 500, 300, 90, 0, 4,
             spider.energy.base, spider.energy.base, spider.recharge.base, spider.weaponRange.base);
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
    EXPECT_EQ(s.shipClass, 4);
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
    const Case cases[] = {
        {750, 260, 1010},
        {32700, 67, 32767},
        {32700, 350, 32767},   // a win that would have wrapped into debt
        {32767, 350, 32767},
        {1000, -350, 650},
        {32767, -300, 32467},
    };
    for (const Case& c : cases) {
        int16 money = c.start;
        AddMoney(money, c.amount);
        EXPECT_EQ(money, c.want) << c.start << " + " << c.amount;
    }
}

TEST_F(GameData, PriceTables) {
    const int prices[] = {0, 0, 0, 100, 100, 200, 150, 200, 75, 50, 50, 300, 350, 300, 350, 350, 400, 0};
    for (int item = 1; item <= kShopItems; ++item) EXPECT_EQ(ItemPrice[item], prices[item - 1]) << item;
    EXPECT_EQ(TradeInValue[WeaponLaser], 300);
    EXPECT_EQ(TradeInValue[WeaponLauncher], 300);
    EXPECT_EQ(TradeInValue[WeaponFuton], 350);
}

}  // namespace
}  // namespace spaceduel
