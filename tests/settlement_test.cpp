/*
 * Checks ShowSettlement, which pays each surviving ship its winnings less the cost of repair,
 * restores its hull and writes one status line per player. All tests work on the shared global
 * game: they set hulls and purses, run the settlement once, then compare both the text on the
 * screen and the state left behind. Winnings are 250 plus a draw of 0 to 100 from game.random, so
 * a test that needs the exact sum must place that generator, or copy it, before the call.
 */
#include "match/settlement.h"

#include <gtest/gtest.h>

#include "core/random.h"
#include "game_test.h"
#include "screen_compare.h"

namespace spaceduel {
namespace {

// Starts each test with two undamaged ships, so a test only sets the hulls and money it cares
// about. A hull left at 100 of 100 costs nothing to repair.
class Settlement : public GameTest {
protected:
    Settlement() {
        SetUpGameData();
        for (int p = 1; p <= 2; ++p) {
            Ship& s = game.Players[p];
            // The colours are passed back in from the ship itself, so the ones set by
            // SetUpGameData survive the initialisation.
            InitShip(s, {.firstColour = s.firstColour, .secondColour = s.secondColour, .weaponColour = s.weaponColour,
                         .maxHull = 100, .hull = 100, .rightWeapon = WeaponLaser, .leftWeapon = WeaponNone,
                         .engineSpeed = 3, .turningSpeed = 15, .acceleration = 1, .breaksSpeed = 1, .x = 300, .y = 200,
                         .heading = 90, .speed = 2, .shipClass = ClassStarFighter, .maxEnergy = 100, .energy = 35,
                         .recharge = 1, .weaponRange = 100});
        }
    }

    // Moves the game's generator on until its next Random(101) gives `draw`;
    // the position is found on a copy of it.
    static void AdvanceToDraw(int draw) {
        RandomGenerator probe = game.random;
        // Counts only the draws before the match, so the wanted number is still to come when the
        // game draws next. A draw outside 0 to 100 would never be found and the loop would not
        // end.
        int steps = 0;
        while (probe.Next(101) != draw) ++steps;
        for (int i = 0; i < steps; ++i) game.random.Next(101);
    }
};

TEST_F(Settlement, PaysWinningsLessTheRepairAndRepairsTheHull) {
    AdvanceToDraw(50);  // winnings 250 + 50
    game.Players[1].hull = 60;  // 40 below maxHull
    game.Purses[1].money = 750;
    // A destroyed ship draws nothing, so the draw of 50 is used by player 1 alone.
    game.Players[2].hull = 0;
    game.Purses[2].money = 400;
    ShowSettlement();

    EXPECT_EQ(TextDifferences(200, 20, "MONEY:750 +Winnings:300 -Repair cost:40 =1010", 10), 0);
    EXPECT_EQ(game.Purses[1].money, 1010);
    EXPECT_EQ(game.Players[1].hull, 100);
    EXPECT_EQ(game.scratchCounter, 300);
    EXPECT_EQ(TextDifferences(200, 30, "SHIP DESTROYED", 10), 0);
    EXPECT_EQ(game.Purses[2].money, 400);
    EXPECT_EQ(game.Players[2].hull, 0);

    EXPECT_EQ(TextDifferences(0, 0, "STATUS:", 15), 0);
    EXPECT_EQ(TextDifferences(0, 20, "Player 1:", 15), 0);
    EXPECT_EQ(TextDifferences(0, 30, "Player 2:", 15), 0);
    EXPECT_EQ(TextDifferences(60, 20, "Star Fighter", 14), 0);
    EXPECT_EQ(TextDifferences(60, 30, "Star Fighter", 14), 0);
    EXPECT_EQ(TextDifferences(300, 40, "PRESS ESC TO CONTINUE...", 10), 0);
}

TEST_F(Settlement, TheSmallestGainIsOne) {
    AdvanceToDraw(0);  // winnings 250
    game.Players[2].maxHull = 250;
    // Repair costs 250 - 1 = 249 against the lowest winnings of 250, which leaves a gain of 1.
    game.Players[2].hull = 1;
    game.Purses[2].money = 750;
    // A hull below zero counts as destroyed just like zero, and the lined-up draw passes to player
    // 2.
    game.Players[1].hull = -3;
    ShowSettlement();
    EXPECT_EQ(TextDifferences(200, 30, "MONEY:750 +Winnings:250 -Repair cost:249 =751", 10), 0);
    EXPECT_EQ(game.Purses[2].money, 751);
    EXPECT_EQ(game.Players[2].hull, 250);
    EXPECT_EQ(TextDifferences(200, 20, "SHIP DESTROYED", 10), 0);
}

TEST_F(Settlement, BothDestroyedDrawNothingAndKeepTheirMoney) {
    game.Players[1].hull = 0;
    game.Players[2].hull = -7;
    game.Purses[1].money = 400;
    game.Purses[2].money = 900;
    ShowSettlement();
    EXPECT_EQ(TextDifferences(200, 20, "SHIP DESTROYED", 10), 0);
    EXPECT_EQ(TextDifferences(200, 30, "SHIP DESTROYED", 10), 0);
    EXPECT_EQ(game.Purses[1].money, 400);
    EXPECT_EQ(game.Purses[2].money, 900);
    EXPECT_EQ(game.Players[1].hull, 0);
    EXPECT_EQ(game.Players[2].hull, -7);
    // The seed is still that of a fresh generator, which shows that no winnings were drawn.
    EXPECT_EQ(game.random.seed, 0u);
}

TEST_F(Settlement, WinningsAreDrawnForSurvivorsOnlyPlayerOneFirst) {
    struct Case {
        bool alive1, alive2;
    };
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(testing::Message() << c.alive1 << c.alive2);
        // Money, hulls and the generator carry over from the previous case unless they are reset.
        ResetGameData();
        SetUpGameData();
        game.random.Next(7);  // not the generator's first number
        // Copied after the warm-up draw, so it predicts exactly what the settlement will draw.
        RandomGenerator expected = game.random;
        const int16 money[3] = {0, 1000, 2000};
        const int16 hull[3] = {0, c.alive1 ? int16{80} : int16{0}, c.alive2 ? int16{95} : int16{-2}};
        for (int p = 1; p <= 2; ++p) {
            game.Players[p].maxHull = 120;
            game.Players[p].hull = hull[p];
            game.Players[p].shipClass = ClassStarFighter;
            game.Purses[p].money = money[p];
        }
        ShowSettlement();
        for (int p = 1; p <= 2; ++p) {
            // Skipping before the draw matters: the copy may advance only for survivors, in player
            // order, or the second player's sum would be wrong.
            if (hull[p] <= 0) {
                EXPECT_EQ(game.Purses[p].money, money[p]);
                continue;
            }
            const int winnings = 250 + expected.Next(101);
            // With both alive, player 1 gets 1000 + winnings - 40 and player 2 gets 2000 +
            // winnings - 25.
            EXPECT_EQ(game.Purses[p].money, money[p] + winnings - (120 - hull[p])) << p;
            EXPECT_EQ(game.Players[p].hull, 120);
        }
        // Equal seeds rule out any extra draw, such as one made for a destroyed ship.
        EXPECT_EQ(game.random.seed, expected.seed);
    }
}

TEST_F(Settlement, MoneyStopsAt32767) {
    RandomGenerator expected = game.random;
    const int winnings = 250 + expected.Next(101);
    // Even the lowest winnings give 32700 + 250 = 32950, above the int16 maximum of 32767.
    game.Purses[1].money = 32700;
    game.Players[2].hull = 0;
    ShowSettlement();
    EXPECT_EQ(game.Purses[1].money, 32767);
    // The winnings are shown in full; only the total is capped.
    EXPECT_EQ(TextDifferences(200, 20, "MONEY:32700 +Winnings:" + NumberText(int16(winnings)) + " -Repair cost:0 =32767",
                              10),
              0);
}

TEST_F(Settlement, RepairsOnlyTheHullOverTheDuelsLastPicture) {
    // Player 2's Space Voyager ends the duel disguised as a Spider, shielded
    // colours and a futon in flight included.
    Ship& s = game.Players[2];
    s.shipClass = ClassSpider;
    s.mode = DisguisedAs(ClassSpider);
    s.modeTimer = 11;
    s.firstColour = 8;
    s.savedFirstColour = 2;
    s.futonLife = 6;
    s.hull = 30;
    Screen().SetPixel(320, 300, 13);  // the arena stays as it was
    // Level with player 2's line but near the right edge, so clearing whole rows would wipe it.
    Screen().SetPixel(630, 34, 12);
    ShowSettlement();
    // The name follows the current shipClass, so the disguise is still shown.
    EXPECT_EQ(TextDifferences(60, 30, "Spider", 14), 0);
    EXPECT_EQ(s.hull, 100);
    EXPECT_EQ(s.maxHull, 100);
    EXPECT_EQ(s.energy, 35);
    EXPECT_EQ(s.mode, 14);
    EXPECT_EQ(s.modeTimer, 11);
    EXPECT_EQ(s.firstColour, 8);
    EXPECT_EQ(s.futonLife, 6);
    EXPECT_EQ(s.speed, 2);
    EXPECT_EQ(s.x, 300);
    EXPECT_EQ(Screen().PixelAt(320, 300), 13);
    EXPECT_EQ(Screen().PixelAt(630, 34), 12);
}

}  // namespace
}  // namespace spaceduel
