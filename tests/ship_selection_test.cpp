#include "hangar/ship_selection.h"

#include <gtest/gtest.h>

#include <string>

#include "core/key_codes.h"
#include "game_test.h"
#include "screen_compare.h"

namespace spaceduel {
namespace {

class ShipSelection : public GameTest {
protected:
    ShipSelection() { SetUpGameData(); }

    // True when the screen ended by itself, false when it was still waiting
    // for a key as the script ran out.
    bool Run() {
        try {
            RunShipSelection();
            return true;
        } catch (const RunStopped&) {
            return false;
        }
    }

    // A ship that came through a duel, far from new in every field.
    void KeepShip(int p, int16 cls) {
        game.Purses[p].keptClass = cls;
        Ship& s = game.Players[p];
        InitShip(s, {.firstColour = 9, .secondColour = 3, .weaponColour = 14, .maxHull = 180, .hull = 77,
                     .rightWeapon = WeaponFuton, .leftWeapon = WeaponLauncher, .engineSpeed = 9, .turningSpeed = 25,
                     .acceleration = 2, .breaksSpeed = 3, .x = 321, .y = 123, .heading = 45, .speed = 3,
                     .shipClass = cls, .maxEnergy = 140, .energy = 61, .recharge = 2, .weaponRange = 175});
        s.missileLife = 12;
        s.mode = ModeRegenerating;
        s.modeTimer = 9;
    }

    static void ExpectStillAsKept(const Ship& s, int16 cls) {
        EXPECT_EQ(s.shipClass, cls);
        EXPECT_EQ(s.hull, 77);
        EXPECT_EQ(s.maxHull, 180);
        EXPECT_EQ(s.energy, 61);
        EXPECT_EQ(s.turningSpeed, 25);
        EXPECT_EQ(s.weaponRange, 175);
        EXPECT_EQ(s.rightWeapon, WeaponFuton);
        EXPECT_EQ(s.leftWeapon, WeaponLauncher);
        EXPECT_EQ(s.firstColour, 9);
        EXPECT_EQ(s.missileLife, 12);
        EXPECT_EQ(s.mode, ModeRegenerating);
        EXPECT_EQ(s.modeTimer, 9);
    }

    // Both halves' head-line boxes hold nothing.
    int HeadLinePixels(int p) const { return p == 1 ? CountLit(350, 20, 575, 59) : CountLit(100, 20, 325, 59); }
};

TEST_F(ShipSelection, FirstRoundShowsBothHeadsAndAStarFighterEach) {
    EXPECT_FALSE(Run());

    EXPECT_EQ(TextDifferences(425, 20, "PLAYER 1   MONEY:750", 15), 0);
    EXPECT_EQ(TextDifferences(350, 40, "Use the arrows to select your ship,", 15), 0);
    EXPECT_EQ(TextDifferences(350, 50, "And hit ENTER when you`re done.", 15), 0);
    EXPECT_EQ(TextDifferences(175, 20, "PLAYER 2   MONEY:750", 15), 0);
    EXPECT_EQ(TextDifferences(100, 40, "Use the `a` and `d` keys to select", 15), 0);
    EXPECT_EQ(TextDifferences(100, 50, "your ship and hit SPACE when done.", 15), 0);
    for (int x : {425, 175}) {
        EXPECT_EQ(TextDifferences(x, 100, "Star Fighter", 14), 0) << x;
        EXPECT_EQ(TextDifferences(x, 110, "Special 1:Circle Maneuver", 10), 0) << x;
        EXPECT_EQ(TextDifferences(x, 120, "Special 2:Plasma Shield", 10), 0) << x;
        EXPECT_EQ(TextDifferences(x, 130, "Cost:500", 15), 0) << x;
    }

    // Both ships shown as Star Fighters, noses up, a right laser only.
    for (int p = 1; p <= 2; ++p) {
        const Ship& s = game.Players[p];
        EXPECT_EQ(s.shipClass, ClassStarFighter);
        EXPECT_EQ(s.x, p == 1 ? 450 : 200);
        EXPECT_EQ(s.y, 200);
        EXPECT_EQ(s.heading, 90);
        EXPECT_EQ(s.rightWeapon, WeaponLaser);
        EXPECT_EQ(s.leftWeapon, WeaponNone);
        EXPECT_GT(CountLit(s.x - 13, 187, s.x + 13, 213), 0) << p;
        EXPECT_EQ(ShipDifferences(s), 0) << p;
    }
}

TEST_F(ShipSelection, NewShipsArePaidForAndBuiltFromTheirClassBase) {
    for (int16 cls = 1; cls <= 4; ++cls) {
        SCOPED_TRACE(cls);
        ResetGameData();
        SetUpGameData();
        // Player 1 walks right from class 1, player 2 left ("a") from class 1.
        for (int i = 1; i < cls; ++i) pf.PushKeys({0, kScanRight});
        for (int i = 0; i < (5 - cls) % 4; ++i) pf.PushKeys({'a'});
        pf.PushKeys({kEnter, kSpace});
        ASSERT_TRUE(Run());
        EXPECT_EQ(game.lastKey, kSpace);

        const ShipClass& c = game.ShipClasses[cls];
        for (int p = 1; p <= 2; ++p) {
            const Ship& s = game.Players[p];
            EXPECT_EQ(game.Purses[p].money, 750 - c.cost);
            EXPECT_EQ(game.Purses[p].keptClass, cls);
            EXPECT_EQ(s.shipClass, cls);
            EXPECT_EQ(s.maxHull, c.hull.base);
            EXPECT_EQ(s.hull, c.hull.base);
            EXPECT_EQ(s.maxEnergy, c.energy.base);
            EXPECT_EQ(s.energy, c.energy.base);
            EXPECT_EQ(s.recharge, c.recharge.base);
            EXPECT_EQ(s.engineSpeed, c.engineSpeed.base);
            EXPECT_EQ(s.turningSpeed, c.turningSpeed.base);
            EXPECT_EQ(s.acceleration, c.acceleration.base);
            EXPECT_EQ(s.breaksSpeed, c.breaksSpeed.base);
            EXPECT_EQ(s.weaponRange, c.weaponRange.base);
            EXPECT_EQ(s.rightWeapon, WeaponLaser);
            EXPECT_EQ(s.leftWeapon, WeaponNone);
            EXPECT_EQ(s.missileLife, -1);
            EXPECT_EQ(s.futonLife, -1);
            EXPECT_EQ(s.speed, 0);
        }
        // The colours of start-up survive; the ships wait at their battle start.
        EXPECT_EQ(game.Players[1].firstColour, 4);
        EXPECT_EQ(game.Players[1].secondColour, 12);
        EXPECT_EQ(game.Players[2].firstColour, 2);
        EXPECT_EQ(game.Players[2].weaponColour, 7);
        EXPECT_EQ(game.Players[1].x, 500);
        EXPECT_EQ(game.Players[1].y, 300);
        EXPECT_EQ(game.Players[1].heading, 90);
        EXPECT_EQ(game.Players[1].exactX, 500.0);
        EXPECT_EQ(game.Players[1].exactY, 300.0);
        EXPECT_EQ(game.Players[2].x, 100);
        EXPECT_EQ(game.Players[2].y, 100);
        EXPECT_EQ(game.Players[2].heading, 270);
        EXPECT_EQ(game.Players[2].exactX, 100.0);
        EXPECT_EQ(game.Players[2].exactY, 100.0);
        // Confirming took each player's head lines away.
        EXPECT_EQ(HeadLinePixels(1), 0);
        EXPECT_EQ(HeadLinePixels(2), 0);
    }
}

TEST_F(ShipSelection, TwoKeptShipsEndAtTheFirstAcceptedCodeOfEitherPlayer) {
    for (uint8_t code : {kScanLeft, kScanRight, kEnter, uint8_t{'a'}, uint8_t{'d'}, kSpace}) {
        SCOPED_TRACE(int(code));
        ResetGameData();
        SetUpGameData();
        KeepShip(1, 3);
        KeepShip(2, 4);
        game.Purses[1].money = 900;
        game.Purses[2].money = 20;  // below every cost: a kept ship is not paid for again
        // Codes the screen does not accept, the 0 and scan code of Up among
        // them, then the code, then one more accepted code that stays unread.
        pf.PushKeys({'z', kExtendedPrefix, kScanUp, code, 'd'});
        ASSERT_TRUE(Run());
        EXPECT_EQ(pf.KeysLeft(), 1u);
        EXPECT_EQ(game.lastKey, code);
        pf.WaitKey();  // the next case starts from an empty script

        EXPECT_EQ(game.Purses[1].money, 900);
        EXPECT_EQ(game.Purses[2].money, 20);
        EXPECT_EQ(game.Purses[1].keptClass, ClassBattler);
        EXPECT_EQ(game.Purses[2].keptClass, ClassSpider);
        ExpectStillAsKept(game.Players[1], 3);
        ExpectStillAsKept(game.Players[2], 4);
        EXPECT_EQ(game.Players[1].x, 500);
        EXPECT_EQ(game.Players[1].exactY, 300.0);
        EXPECT_EQ(game.Players[2].heading, 270);
        EXPECT_EQ(game.Players[2].speed, 0);
        EXPECT_EQ(HeadLinePixels(1), 0);
        EXPECT_EQ(HeadLinePixels(2), 0);
        // The kept ships are shown with their class texts all the same.
        EXPECT_EQ(TextDifferences(425, 100, "Battler", 14), 0);
        EXPECT_EQ(TextDifferences(175, 100, "Spider", 14), 0);
    }
}

TEST_F(ShipSelection, KeepingPlayersKeysDoNothingWhileTheOtherChooses) {
    KeepShip(1, 4);
    game.Purses[1].money = 800;
    pf.PushKeys({0, kScanLeft, kEnter, 0, kScanRight, 'K', 'M'});
    EXPECT_FALSE(Run());  // still waiting for player 2
    EXPECT_EQ(game.Players[1].shipClass, ClassSpider);
    EXPECT_EQ(TextDifferences(425, 100, "Spider", 14), 0);
    EXPECT_EQ(HeadLinePixels(1), 0);  // a keeping player gets no head lines
    EXPECT_EQ(TextDifferences(175, 20, "PLAYER 2   MONEY:750", 15), 0);

    pf.PushKeys({'a', kSpace});
    ASSERT_TRUE(Run());
    EXPECT_EQ(game.Purses[1].money, 800);
    ExpectStillAsKept(game.Players[1], 4);
    EXPECT_EQ(game.Players[2].shipClass, ClassSpider);
    EXPECT_EQ(game.Players[2].hull, 150);
    EXPECT_EQ(game.Purses[2].money, 750 - 550);
    EXPECT_EQ(game.Purses[2].keptClass, ClassSpider);
}

TEST_F(ShipSelection, ClassesCycleBothWays) {
    struct Case {
        std::initializer_list<uint8_t> keys;
        int16 class1, class2;
        const char* name1;
    };
    const Case cases[] = {
        {{0, kScanLeft}, 4, 1, "Spider"},  // Left on class 1 shows class 4
        {{0, kScanRight}, 2, 1, "Space Voyager"},
        {{0, kScanRight, 0, kScanRight, 0, kScanRight, 0, kScanRight}, 1, 1, "Star Fighter"},  // Right on 4 shows 1
        {{0, kScanRight, 0, kScanRight, 0, kScanLeft}, 2, 1, "Space Voyager"},
        {{'K'}, 4, 1, "Spider"},  // a capital K is the Left arrow's code
        {{'M', 'M'}, 3, 1, "Battler"},
        {{'a'}, 1, 4, "Star Fighter"},
        {{'d', 'd', 'd', 'd'}, 1, 1, "Star Fighter"},
        {{'d', 0, kScanLeft, 'd'}, 4, 3, "Spider"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name1);
        ResetGameData();
        SetUpGameData();
        Screen().Clear();
        pf.PushKeys(c.keys);
        EXPECT_FALSE(Run());
        EXPECT_EQ(game.Players[1].shipClass, c.class1);
        EXPECT_EQ(game.Players[2].shipClass, c.class2);
        // The old name and ship are gone, the new ones shown; the name row
        // is checked across the whole cleared block.
        EXPECT_EQ(TextDifferences(425, 100, c.name1, 14, 29 - int(std::string_view(c.name1).size())), 0);
        EXPECT_EQ(TextDifferences(425, 130, "Cost:" + NumberText(game.ShipClasses[c.class1].cost), 15), 0);
        EXPECT_EQ(ShipDifferences(game.Players[1]), 0);
        EXPECT_EQ(ShipDifferences(game.Players[2]), 0);
    }
}

TEST_F(ShipSelection, AConfirmedPlayersKeysChangeNothing) {
    const std::initializer_list<uint8_t> player1 = {kEnter, 0, kScanRight, kEnter, 'K', 0, kScanLeft};
    pf.PushKeys(player1);
    EXPECT_FALSE(Run());
    EXPECT_EQ(game.Players[1].shipClass, ClassStarFighter);
    EXPECT_EQ(TextDifferences(425, 100, "Star Fighter", 14), 0);

    // The same again to the end: player 2 chooses and confirms.
    ResetGameData();
    SetUpGameData();
    pf.PushKeys(player1);
    pf.PushKeys({'d', kSpace, kEnter});
    ASSERT_TRUE(Run());
    EXPECT_EQ(pf.KeysLeft(), 1u);  // the screen ended at player 2's confirm
    EXPECT_EQ(game.Players[1].shipClass, ClassStarFighter);
    EXPECT_EQ(game.Purses[1].money, 250);  // paid once
    EXPECT_EQ(game.Players[2].shipClass, ClassSpaceVoyager);
    EXPECT_EQ(game.Purses[2].money, 300);
}

TEST_F(ShipSelection, AClassAboveTheMoneyCannotBeConfirmed) {
    game.Purses[1].money = 500;
    // Spider (550) and Battler (600) are refused, the Space Voyager (450) taken.
    pf.PushKeys({0, kScanLeft, kEnter, 0, kScanLeft, kEnter, 0, kScanLeft, kEnter, kSpace});
    ASSERT_TRUE(Run());
    EXPECT_EQ(game.Players[1].shipClass, ClassSpaceVoyager);
    EXPECT_EQ(game.Purses[1].money, 50);
    EXPECT_EQ(game.Purses[1].keptClass, ClassSpaceVoyager);
}

// The four classes as the screen offers them: the texts a player reads and
// the price confirming takes.
struct Offer {
    int16 cls;
    const char* name;
    const char* special1;
    const char* special2;
    int16 cost;
};
constexpr Offer kOffers[] = {
    {1, "Star Fighter", "Circle Maneuver", "Plasma Shield", 500},
    {2, "Space Voyager", "Hyper Space Jump", "Change Shape", 450},
    {3, "Battler", "Attack Maneuver", "Escape Maneuver", 600},
    {4, "Spider", "Disappear", "Regeneration", 550},
};

TEST_F(ShipSelection, EveryClassIsOfferedWithItsNameSpecialsAndCost) {
    for (const Offer& o : kOffers) {
        SCOPED_TRACE(o.name);
        ResetGameData();
        SetUpGameData();
        for (int i = 1; i < o.cls; ++i) pf.PushKeys({0, kScanRight, 'd'});
        EXPECT_FALSE(Run());
        for (int x : {425, 175}) {
            EXPECT_EQ(TextDifferences(x, 100, o.name, 14), 0) << x;
            EXPECT_EQ(TextDifferences(x, 110, std::string("Special 1:") + o.special1, 10), 0) << x;
            EXPECT_EQ(TextDifferences(x, 120, std::string("Special 2:") + o.special2, 10), 0) << x;
            EXPECT_EQ(TextDifferences(x, 130, "Cost:" + NumberText(o.cost), 15), 0) << x;
        }
    }
}

TEST_F(ShipSelection, ExactlyTheCostIsEnoughAndOneLessIsNot) {
    for (const Offer& o : kOffers) {
        for (int p = 1; p <= 2; ++p) {
            for (int16 shortBy : {0, 1}) {
                SCOPED_TRACE(testing::Message() << o.name << ", player " << p << ", " << shortBy << " short");
                ResetGameData();
                SetUpGameData();
                KeepShip(3 - p, 1);  // the other player keeps a ship: this player's confirm ends the screen
                const int16 money = static_cast<int16>(o.cost - shortBy);
                game.Purses[p].money = money;
                for (int i = 1; i < o.cls; ++i) {
                    if (p == 1)
                        pf.PushKeys({0, kScanRight});
                    else
                        pf.PushKeys({'d'});
                }
                pf.PushKeys({p == 1 ? kEnter : kSpace});

                const bool accepted = shortBy == 0;
                EXPECT_EQ(Run(), accepted);
                EXPECT_EQ(game.Players[p].shipClass, o.cls);
                EXPECT_EQ(game.Purses[p].money, accepted ? 0 : money);
                EXPECT_EQ(game.Purses[p].keptClass, accepted ? o.cls : 0);
                if (accepted) {
                    EXPECT_EQ(HeadLinePixels(p), 0);
                } else {
                    // A refused confirm leaves the player's head lines standing.
                    EXPECT_EQ(TextDifferences(p == 1 ? 425 : 175, 20,
                                              "PLAYER " + std::to_string(p) + "   MONEY:" + NumberText(money), 15),
                              0);
                }
            }
        }
    }
}

TEST_F(ShipSelection, AKeptDisguisedSpaceVoyagerComesBackAsItself) {
    KeepShip(1, 2);
    Ship& s = game.Players[1];
    s.shipClass = ClassSpider;  // showing a Spider
    s.mode = 14;
    s.modeTimer = 30;
    s.firstColour = s.secondColour = s.weaponColour = 8;
    s.savedFirstColour = 4;
    EXPECT_FALSE(Run());
    EXPECT_EQ(s.shipClass, ClassSpaceVoyager);
    EXPECT_EQ(TextDifferences(425, 100, "Space Voyager", 14), 0);

    pf.PushKeys({kEnter});
    KeepShip(2, 1);
    ASSERT_TRUE(Run());
    EXPECT_EQ(s.shipClass, ClassSpaceVoyager);
    EXPECT_EQ(game.Purses[1].keptClass, ClassSpaceVoyager);
    // Everything else stays as the duel left it, the disguise's colours included.
    EXPECT_EQ(s.mode, 14);
    EXPECT_EQ(s.modeTimer, 30);
    EXPECT_EQ(s.firstColour, 8);
    EXPECT_EQ(s.savedFirstColour, 4);
}

TEST_F(ShipSelection, ANewShipWearsThePlayersOwnColours) {
    // A shield or a disguise paints the ship in the effect's colours and
    // keeps the player's in the saved ones.
    struct Case {
        int16 mode;
        bool effectColours;
    };
    const Case cases[] = {{ModeNormal, false},     {ModeStunned, false}, {ModeShielded, true}, {ModeCloaked, false},
                          {ModeRegenerating, false}, {11, true},         {13, true},           {14, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ResetGameData();
        SetUpGameData();
        for (int p = 1; p <= 2; ++p) {
            Ship& s = game.Players[p];
            s.mode = c.mode;
            s.firstColour = 15;
            s.secondColour = 1;
            s.weaponColour = 14;
            s.savedFirstColour = 6;
            s.savedSecondColour = 13;
            s.savedWeaponColour = 3;
        }
        pf.PushKeys({kEnter, kSpace});
        ASSERT_TRUE(Run());
        for (int p = 1; p <= 2; ++p) {
            const Ship& s = game.Players[p];
            EXPECT_EQ(s.firstColour, c.effectColours ? 6 : 15);
            EXPECT_EQ(s.secondColour, c.effectColours ? 13 : 1);
            EXPECT_EQ(s.weaponColour, c.effectColours ? 3 : 14);
            EXPECT_EQ(s.savedFirstColour, s.firstColour);
            EXPECT_EQ(s.savedWeaponColour, s.weaponColour);
            EXPECT_EQ(s.mode, ModeNormal);
        }
    }
}

}  // namespace
}  // namespace spaceduel
