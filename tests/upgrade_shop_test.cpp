#include "hangar/upgrade_shop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/key_codes.h"
#include "game_test.h"
#include "screen_compare.h"

namespace spaceduel {
namespace {

class UpgradeShop : public GameTest {
protected:
    UpgradeShop() {
        SetUpGameData();
        NewShip(1, ClassStarFighter);
        NewShip(2, ClassStarFighter);
    }

    // A ship as the selection hands it over, standing where the shop shows it.
    static void NewShip(int p, int16 cls) {
        const ShipClass& c = game.ShipClasses[cls];
        Ship& s = game.Players[p];
        InitShip(s, {.firstColour = s.firstColour, .secondColour = s.secondColour, .weaponColour = s.weaponColour,
                     .maxHull = c.hull.base, .hull = c.hull.base, .rightWeapon = WeaponLaser,
                     .leftWeapon = WeaponNone, .engineSpeed = c.engineSpeed.base,
                     .turningSpeed = c.turningSpeed.base, .acceleration = c.acceleration.base,
                     .breaksSpeed = c.breaksSpeed.base, .x = static_cast<int16>(p == 1 ? 425 : 175), .y = 200,
                     .heading = 90, .speed = 0, .shipClass = cls, .maxEnergy = c.energy.base,
                     .energy = c.energy.base, .recharge = c.recharge.base, .weaponRange = c.weaponRange.base});
        game.Purses[p].keptClass = cls;
    }

    bool Run() {
        try {
            RunUpgradeShop();
            return true;
        } catch (const RunStopped&) {
            return false;
        }
    }

    // The shop line that a player's cursor marks: three white blocks, 42
    // pixels, left of the menu for player 2 and right of it for player 1.
    // 0 when no line or more than one line shows it.
    int CursorLine(int p) const {
        const int x = p == 1 ? 415 : 185;
        int found = 0;
        for (int item = 1; item <= 18; ++item) {
            const int y = 270 + 10 * item;
            if (CountColour(x, y, x + 21, y + 4, 15) == 42) {
                if (found) return 0;
                found = item;
            }
        }
        return found;
    }
};

TEST_F(UpgradeShop, OpensWithTheMenuBothShipsPanelsAndMoney) {
    NewShip(2, ClassBattler);
    game.Purses[1].money = 250;
    game.Purses[2].money = 150;
    EXPECT_FALSE(Run());

    EXPECT_EQ(TextDifferences(425, 0, "Star Fighter", 14), 0);
    EXPECT_EQ(TextDifferences(175, 0, "Battler", 14), 0);
    EXPECT_EQ(CentredTextDifferences(300, 250, "Choose with up and down keys,", 15), 0);
    EXPECT_EQ(CentredTextDifferences(
                  300, 260, "Buy with the left/right key. (The number in brackets is the price you need to pay)", 15),
              0);
    // The menu, each line centred in its colour: the colour lines in 5, each
    // upgrade in the colour of its panel row, the weapons in 6, "Done" in 14.
    const int colour[kShopItems + 1] = {0, 5, 5, 5, 15, 4, 4, 9, 11, 10, 10, 10, 6, 6, 6, 6, 6, 6, 14};
    for (int item = 1; item <= kShopItems; ++item) {
        const int y = 270 + 10 * item;
        EXPECT_GT(CountLit(210, y, 410, y + 4), 0) << item;  // between the cursors
        EXPECT_EQ(CentredTextDifferences(300, y, ShopLineText(item), colour[item]), 0) << item;
    }
    // The shop closes on its last line.
    EXPECT_STREQ(ShopLineText(ItemDone), "Done");
    EXPECT_EQ(CentredTextDifferences(425, 230, "Money: 250", 14), 0);
    EXPECT_EQ(CentredTextDifferences(175, 230, "Money: 150", 14), 0);

    EXPECT_EQ(TextDifferences(350, 35, "HULL", 15), 0);
    EXPECT_EQ(TextDifferences(280, 35, "HULL", 15), 0);
    EXPECT_EQ(TextDifferences(350, 120, "Recharge:", 4), 0);
    EXPECT_EQ(TextDifferences(100, 170, "Breaks Speed:", 2), 0);
    EXPECT_EQ(ShipDifferences(game.Players[1]), 0);
    EXPECT_EQ(ShipDifferences(game.Players[2]), 0);
    EXPECT_GT(CountLit(412, 187, 438, 213), 0);
    EXPECT_EQ(CursorLine(1), 1);
    EXPECT_EQ(CursorLine(2), 1);
}

TEST(ShopLines, EveryBracketedNumberIsThePriceCharged) {
    // The number in brackets is the price a purchase asks; a line without one
    // is free: the three colours and "Done".
    for (int item = 1; item <= kShopItems; ++item) {
        const std::string text = ShopLineText(item);
        SCOPED_TRACE(text);
        const size_t open = text.find('(');
        const bool isFree = item <= ItemWeaponColour || item == ItemDone;
        if (open == std::string::npos) {
            EXPECT_TRUE(isFree);
            EXPECT_EQ(text.find(')'), std::string::npos);
            EXPECT_EQ(ItemPrice[item], 0);
            continue;
        }
        EXPECT_FALSE(isFree);
        const size_t close = text.find(')', open);
        ASSERT_NE(close, std::string::npos);
        EXPECT_EQ(text.find_first_of("()", close + 1), std::string::npos);  // one price per line
        const std::string digits = text.substr(open + 1, close - open - 1);
        ASSERT_FALSE(digits.empty());
        ASSERT_EQ(digits.find_first_not_of("0123456789"), std::string::npos);
        EXPECT_EQ(std::stoi(digits), ItemPrice[item]);
        EXPECT_GT(ItemPrice[item], 0);
    }
}

TEST_F(UpgradeShop, PlacesKeptShipsInTheMiddleOfTheirHalvesNoseUp) {
    game.Players[1].x = 500;
    game.Players[1].y = 300;
    game.Players[1].exactX = 500.0;
    game.Players[2].heading = 270;
    EXPECT_FALSE(Run());
    EXPECT_EQ(game.Players[1].x, 425);
    EXPECT_EQ(game.Players[1].y, 200);
    EXPECT_EQ(game.Players[1].exactX, 500.0);  // the real position is the battle's business
    EXPECT_EQ(game.Players[2].x, 175);
    EXPECT_EQ(game.Players[2].heading, 90);
}

TEST_F(UpgradeShop, CursorsWrapRoundTheMenuBothWays) {
    struct Case {
        std::initializer_list<uint8_t> keys;
        int line1, line2;
    };
    const Case cases[] = {
        {{0, kScanUp}, 18, 1},        // Up on line 1 goes to "Done"
        {{0, kScanUp, 0, kScanDown}, 1, 1},  // Down on "Done" goes to line 1
        {{'w'}, 1, 18},
        {{'w', 'x'}, 1, 1},
        {{'x', 'x', 0, kScanDown}, 2, 3},
        {{'H'}, 18, 1},           // a capital H is the Up arrow's code
        {{0, kScanDown, 'P', 'q', 'e'}, 3, 1},
    };
    for (const Case& c : cases) {
        ResetGameData();
        SetUpGameData();
        NewShip(1, ClassStarFighter);
        NewShip(2, ClassStarFighter);
        pf.PushKeys(c.keys);
        EXPECT_FALSE(Run());
        EXPECT_EQ(CursorLine(1), c.line1) << c.line1 << "," << c.line2;
        EXPECT_EQ(CursorLine(2), c.line2) << c.line1 << "," << c.line2;
    }
}

TEST_F(UpgradeShop, ClosesTheMomentTheSecondCursorReachesDone) {
    std::vector<uint8_t> p1Down17, p2Down17;
    for (int i = 0; i < 17; ++i) {
        p1Down17.insert(p1Down17.end(), {0, kScanDown});
        p2Down17.push_back('x');
    }
    struct Case {
        const char* what;
        std::vector<uint8_t> keys;
    };
    const Case cases[] = {
        {"player 2 waits, player 1 Up from 1", {'w', 0, kScanUp}},
        {"player 1 waits, player 2 Up from 1", {0, kScanUp, 'w'}},
        {"player 2 waits, player 1 Down from 17", [&] {
             std::vector<uint8_t> k = {'w'};
             k.insert(k.end(), p1Down17.begin(), p1Down17.end());
             return k;
         }()},
        {"player 1 waits, player 2 Down from 17", [&] {
             std::vector<uint8_t> k = {0, kScanUp};
             k.insert(k.end(), p2Down17.begin(), p2Down17.end());
             return k;
         }()},
        {"player 1 leaves Done and comes back", {0, kScanUp, 0, kScanDown, 'w', 0, kScanUp}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetGameData();
        SetUpGameData();
        NewShip(1, ClassStarFighter);
        NewShip(2, ClassStarFighter);
        HeadlessPlatform run;  // a script of its own: a closed shop leaves keys unread
        PlatformInstall use(run);
        for (uint8_t k : c.keys) run.PushKeys({k});
        run.PushKeys({'x'});  // never read
        EXPECT_TRUE(Run());
        EXPECT_EQ(run.KeysLeft(), 1u);
    }

    // A cursor that leaves "Done" again keeps the shop open.
    pf.PushKeys({0, kScanUp, 0, kScanDown, 'w'});
    EXPECT_FALSE(Run());
}

TEST_F(UpgradeShop, ColoursRunFromOneToFifteen) {
    struct Case {
        int16 item;
        int16 Ship::*colour;
        int16 from, to;
    };
    const Case cases[] = {
        {ItemFirstColour, &Ship::firstColour, 15, 1},  // never black
        {ItemSecondColour, &Ship::secondColour, 4, 5},
        {ItemWeaponColour, &Ship::weaponColour, 14, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Ship& s = game.Players[1];
        s.*c.colour = c.from;
        Screen().Clear();
        DrawShip(s);
        int16 money = 250;
        BuyItem(s, money, c.item);
        EXPECT_EQ(s.*c.colour, c.to);
        EXPECT_EQ(money, 250);  // free
        EXPECT_EQ(ShipDifferences(s), 0);  // the old colours are gone

        for (int i = 0; i < 14; ++i) BuyItem(s, money, c.item);
        EXPECT_EQ(s.*c.colour, c.from);  // fifteen presses come round again
    }
}

TEST_F(UpgradeShop, HullUpgradeRaisesTheHullEnergyUpgradeNotTheEnergy) {
    Ship& s = game.Players[1];
    s.hull = 60;
    s.energy = 40;
    int16 money = 250;
    BuyItem(s, money, ItemMaxHull);
    EXPECT_EQ(s.maxHull, 105);
    EXPECT_EQ(s.hull, 65);
    EXPECT_EQ(money, 150);
    EXPECT_EQ(CountColour(381, 36, 480, 39, 7), 65 * 4);  // the gauge is redrawn

    BuyItem(s, money, ItemMaxEnergy);
    EXPECT_EQ(s.maxEnergy, 105);
    EXPECT_EQ(s.energy, 40);
    EXPECT_EQ(money, 50);
    EXPECT_EQ(CountColour(451, 50, 639, 50, 4), 105);
}

TEST_F(UpgradeShop, UpgradesStopAtTheClassMaximumAndGiveThePriceBack) {
    struct Case {
        int16 cls;
        int16 item;
        int16 Ship::*field;
        int rises;  // (max - base) / step in the class table
    };
    const Case cases[] = {
        {4, ItemWeaponRange, &Ship::weaponRange, 1},  // Spider 150 to 175
        {2, ItemWeaponRange, &Ship::weaponRange, 8},  // Space Voyager 50 to 250
        {1, ItemTurningSpeed, &Ship::turningSpeed, 3},
        {2, ItemTurningSpeed, &Ship::turningSpeed, 3},
        {3, ItemTurningSpeed, &Ship::turningSpeed, 3},
        {4, ItemTurningSpeed, &Ship::turningSpeed, 3},  // 15 to 30 everywhere
        {3, ItemRecharge, &Ship::recharge, 6},          // Battler 1 to 7
        {1, ItemEngineSpeed, &Ship::engineSpeed, 15},   // Star Fighter 3 to 18
        {3, ItemAcceleration, &Ship::acceleration, 3},  // Battler 1 to 4
        {4, ItemBreaksSpeed, &Ship::breaksSpeed, 3},    // Spider 1 to 4
        {2, ItemMaxHull, &Ship::maxHull, 20},           // Space Voyager 150 to 250
        {4, ItemMaxEnergy, &Ship::maxEnergy, 15},       // Spider 125 to 200
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "class " << c.cls << " item " << c.item);
        NewShip(1, c.cls);
        Ship& s = game.Players[1];
        int16 money = 20000;
        int rises = 0;
        for (int i = 0; i < c.rises + 3; ++i) {
            const int16 before = s.*c.field;
            BuyItem(s, money, c.item);
            rises += s.*c.field != before;
        }
        EXPECT_EQ(rises, c.rises);
        EXPECT_EQ(money, 20000 - c.rises * ItemPrice[c.item]);
    }
}

TEST_F(UpgradeShop, WeaponsAreTradedInForWhatTheMountHeld) {
    struct Case {
        const char* what;
        int16 item;
        int16 Ship::*mount;
        int16 held, bought;
        int16 money, after;
    };
    const Case cases[] = {
        {"right laser for a right laser", ItemRightLaser, &Ship::rightWeapon, WeaponLaser, WeaponLaser, 300, 300},
        {"right laser to right futon", ItemRightFuton, &Ship::rightWeapon, WeaponLaser, WeaponFuton, 400, 350},
        {"right futon to right laser", ItemRightLaser, &Ship::rightWeapon, WeaponFuton, WeaponLaser, 300, 350},
        {"right launcher to right launcher", ItemRightLauncher, &Ship::rightWeapon, WeaponLauncher, WeaponLauncher,
         300, 300},
        // The left mount's trade-in is worth 50 more.
        {"left laser to left launcher", ItemLeftLauncher, &Ship::leftWeapon, WeaponLaser, WeaponLauncher, 350, 350},
        {"left futon for a left futon", ItemLeftFuton, &Ship::leftWeapon, WeaponFuton, WeaponFuton, 400, 400},
        {"left launcher to left laser", ItemLeftLaser, &Ship::leftWeapon, WeaponLauncher, WeaponLaser, 350, 350},
        // An empty mount has nothing to trade in: the full price.
        {"left laser on an empty mount", ItemLeftLaser, &Ship::leftWeapon, WeaponNone, WeaponLaser, 350, 0},
        {"left launcher on an empty mount", ItemLeftLauncher, &Ship::leftWeapon, WeaponNone, WeaponLauncher, 400, 50},
        {"left futon on an empty mount", ItemLeftFuton, &Ship::leftWeapon, WeaponNone, WeaponFuton, 400, 0},
        // Money never wraps past 32767.
        {"right futon to right laser when rich", ItemRightLaser, &Ship::rightWeapon, WeaponFuton, WeaponLaser, 32767,
         32767},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ship& s = game.Players[2];
        s.rightWeapon = WeaponLaser;
        s.leftWeapon = WeaponNone;
        s.*c.mount = c.held;
        Screen().Clear();
        DrawShip(s);
        // A stray pixel in the ship's square shows whether the square was erased.
        Screen().SetPixel(s.x - 13, s.y - 13, 13);
        int16 money = c.money;
        BuyItem(s, money, c.item);
        EXPECT_EQ(s.*c.mount, c.bought);
        EXPECT_EQ(money, c.after);
        EXPECT_EQ(Screen().PixelAt(s.x - 13, s.y - 13), c.held == WeaponNone ? 13 : 0);
        EXPECT_EQ(ShipDifferences(s), c.held == WeaponNone ? 1 : 0);  // 1: the stray pixel
        EXPECT_EQ(CentredTextDifferences(175, 230, "Money: " + NumberText(money), 14), 0);
    }
}

TEST_F(UpgradeShop, DoneAndCappedUpgradesOnlyRedrawTheMoneyLine) {
    Ship& s = game.Players[1];
    s.recharge = 5;  // the Star Fighter's maximum
    const Ship before = s;
    int16 money = 777;
    for (int16 item : {ItemDone, ItemRecharge}) {
        Screen().Clear();
        BuyItem(s, money, item);
        EXPECT_EQ(money, 777);
        EXPECT_EQ(s.recharge, before.recharge);
        EXPECT_EQ(s.hull, before.hull);
        EXPECT_EQ(s.rightWeapon, before.rightWeapon);
        EXPECT_EQ(CentredTextDifferences(425, 230, "Money: 777", 14), 0);
        EXPECT_EQ(CountLit(0, 0, 639, 229) + CountLit(0, 240, 639, 479), 0);  // and nothing else
    }
}

TEST_F(UpgradeShop, BuyKeysBuyOnlyWhatThePlayerCanPay) {
    // Left launcher, line 15: 349 is not enough, 350 is (no trade-in for the
    // empty left mount).
    game.Purses[1].money = 349;
    game.Purses[2].money = 350;
    for (int i = 0; i < 14; ++i) pf.PushKeys({0, kScanDown, 'x'});
    pf.PushKeys({0, kScanRight, 0, kScanLeft, 'a'});
    EXPECT_FALSE(Run());
    EXPECT_EQ(game.Purses[1].money, 349);
    EXPECT_EQ(game.Players[1].leftWeapon, WeaponNone);
    EXPECT_EQ(game.Purses[2].money, 0);
    EXPECT_EQ(game.Players[2].leftWeapon, WeaponLauncher);
    EXPECT_EQ(CentredTextDifferences(175, 230, "Money: 0", 14), 0);
    EXPECT_EQ(CentredTextDifferences(425, 230, "Money: 349", 14), 0);
}

TEST_F(UpgradeShop, StatPurchasesShowOnTheScreenAtOnce) {
    // Player 1 buys turning speed (line 9) with the Right arrow, player 2 a
    // hull upgrade (line 4) with "d".
    for (int i = 0; i < 8; ++i) pf.PushKeys({0, kScanDown});
    pf.PushKeys({0, kScanRight, 'x', 'x', 'x', 'd'});
    EXPECT_FALSE(Run());
    EXPECT_EQ(game.Players[1].turningSpeed, 20);
    EXPECT_EQ(game.lastKey, 'd');
    // The fourth small block of the turning row, at 350 + 90 + 6 * 3.
    EXPECT_EQ(Screen().PixelAt(350 + 90 + 18 + 2, 152), 10);
    EXPECT_EQ(Screen().PixelAt(350 + 90 + 24 + 2, 152), 0);
    EXPECT_EQ(CentredTextDifferences(425, 230, "Money: 675", 14), 0);
    // Player 2's gauge: 105 pixels of bar ending at 269.
    EXPECT_EQ(game.Players[2].hull, 105);
    EXPECT_EQ(CountColour(0, 36, 269, 39, 7), 105 * 4);
    EXPECT_EQ(Screen().PixelAt(269 - 105, 35), 15);  // the outline's new left edge
    EXPECT_EQ(CentredTextDifferences(175, 230, "Money: 650", 14), 0);
    EXPECT_EQ(CursorLine(1), 9);
    EXPECT_EQ(CursorLine(2), 4);
}

}  // namespace
}  // namespace spaceduel
