#include "hangar/hangar_panels.h"

#include <gtest/gtest.h>

#include "game_test.h"
#include "screen_compare.h"

namespace spaceduel {
namespace {

class HangarPanels : public GameTest {
protected:
    HangarPanels() {
        SetUpGameData();
        // Fresh Star Fighters at the class base for both players.
        for (int p = 1; p <= 2; ++p)
            InitShip(game.Players[p], {.firstColour = 4, .secondColour = 12, .weaponColour = 7, .maxHull = 100,
                                       .hull = 100, .rightWeapon = WeaponLaser, .leftWeapon = WeaponNone,
                                       .engineSpeed = 3, .turningSpeed = 15, .acceleration = 1, .breaksSpeed = 1,
                                       .x = 0, .y = 0, .heading = 90, .speed = 0, .shipClass = ClassStarFighter,
                                       .maxEnergy = 100, .energy = 100, .recharge = 1, .weaponRange = 100});
    }

    struct Cells {
        int boxes = 0, blocks = 0;
        bool operator==(const Cells&) const = default;
    };
    // Reads one stat row off the screen: outline cells by their top-left
    // and bottom-right corners, filled cells by the pixel at their middle.
    Cells CountCells(int x0, int y, bool wide, int outline, int fill) const {
        const int pitch = wide ? 12 : 6;
        const int right = wide ? 9 : 4;
        Cells c;
        for (int k = 1; k <= 40; ++k) {
            const int x = x0 + 90 + pitch * (k - 1);
            c.boxes += Screen().PixelAt(x, y) == outline && Screen().PixelAt(x + right, y + 4) == outline;
            c.blocks += Screen().PixelAt(x + right / 2, y + 2) == fill;
        }
        return c;
    }

    struct Row {
        int y;
        bool wide;
        int outline, fill;
    };
    static constexpr Row kRows[6] = {
        {120, true, 4, 12},    // recharge
        {130, false, 1, 9},    // weapon range
        {140, false, 11, 3},   // engine speed
        {150, false, 2, 10},   // turning speed
        {160, true, 2, 10},    // acceleration
        {170, true, 2, 10},    // breaks speed
    };
    Cells RowCells(int p, int row) const {
        const Row& r = kRows[row];
        return CountCells(p == 1 ? 350 : 100, r.y, r.wide, r.outline, r.fill);
    }
};

TEST_F(HangarPanels, BaseStarFighterShowsItsClassMaximaAndValues) {
    // Recharge 1 of 5; range 100 of 200 in 25s; engine 3 of 18; turning 15 of
    // 30 in 5s; acceleration and breaks 1 of 3.
    const Cells want[6] = {{5, 1}, {8, 4}, {18, 3}, {6, 3}, {3, 1}, {3, 1}};
    for (int p = 1; p <= 2; ++p) {
        SCOPED_TRACE(p);
        Screen().Clear();
        DrawStatPanel(game.Players[p]);
        for (int row = 0; row < 6; ++row) EXPECT_EQ(RowCells(p, row), want[row]) << "row " << row + 1;
        const int x0 = p == 1 ? 350 : 100;
        EXPECT_EQ(TextDifferences(x0, 120, "Recharge:", 4), 0);
        // The weapon-range label ends in the filled pass's colour.
        EXPECT_EQ(TextDifferences(x0, 130, "Weapon Range:", 9), 0);
        EXPECT_EQ(TextDifferences(x0, 150, "Turning Speed:", 2), 0);
        EXPECT_EQ(TextDifferences(x0, 170, "Breaks Speed:", 2), 0);
    }
}

TEST_F(HangarPanels, RedrawnOverItselfAfterARiseShowsTheNewValue) {
    Ship& s = game.Players[1];
    DrawStatPanel(s);
    s.turningSpeed = 20;  // one "Upgrade Turning Speed (75)"
    s.weaponRange = 110;  // not a multiple of 25: four whole 25s
    s.recharge = 5;
    DrawStatPanel(s);
    EXPECT_EQ(RowCells(1, 3), (Cells{6, 4}));
    EXPECT_EQ(RowCells(1, 1), (Cells{8, 4}));
    EXPECT_EQ(RowCells(1, 0), (Cells{5, 5}));
}

TEST_F(HangarPanels, AValueBelowOneUnitShowsNoCells) {
    Ship& s = game.Players[2];
    s.weaponRange = 24;
    s.engineSpeed = 0;
    DrawStatPanel(s);
    EXPECT_EQ(RowCells(2, 1), (Cells{8, 0}));
    EXPECT_EQ(RowCells(2, 2), (Cells{18, 0}));
}

TEST_F(HangarPanels, HullGaugeAndEnergyLineOfPlayerOneGrowRightwards) {
    Ship& s = game.Players[1];
    s.maxHull = 100;
    s.hull = 60;
    s.maxEnergy = 200;
    DrawHullEnergyPanel(s);
    EXPECT_EQ(TextDifferences(350, 35, "HULL", 15), 0);
    EXPECT_EQ(TextDifferences(380, 50, "MAX. ENERGY", 4), 0);
    // Outline from 380 to 381 + maxHull, a bar of hull pixels from 381.
    EXPECT_EQ(Screen().PixelAt(380, 37), 15);
    EXPECT_EQ(Screen().PixelAt(481, 37), 15);
    EXPECT_EQ(Screen().PixelAt(482, 37), 0);
    EXPECT_EQ(CountColour(381, 36, 440, 39, 7), 60 * 4);
    EXPECT_EQ(CountColour(441, 36, 480, 39, 7), 0);
    // 200 pixels from 451 would reach 650: the screen ends at 639.
    EXPECT_EQ(CountColour(446, 50, 639, 50, 4), 639 - 451 + 1);
}

TEST_F(HangarPanels, HullGaugeAndEnergyLineOfPlayerTwoGrowLeftwards) {
    Ship& s = game.Players[2];
    s.maxHull = 250;
    s.hull = 100;
    s.maxEnergy = 150;
    DrawHullEnergyPanel(s);
    EXPECT_EQ(TextDifferences(280, 35, "HULL", 15), 0);
    EXPECT_EQ(TextDifferences(210, 50, "MAX. ENERGY", 4), 0);
    EXPECT_EQ(Screen().PixelAt(270, 37), 15);
    EXPECT_EQ(Screen().PixelAt(19, 37), 15);  // 269 - 250
    EXPECT_EQ(Screen().PixelAt(18, 37), 0);
    EXPECT_EQ(CountColour(170, 36, 269, 39, 7), 100 * 4);  // the bar ends at 269
    EXPECT_EQ(CountColour(20, 36, 169, 39, 7), 0);
    EXPECT_EQ(CountColour(50, 50, 199, 50, 4), 150);  // from 199 down to 200 - 150
    EXPECT_EQ(Screen().PixelAt(49, 50), 0);
    EXPECT_EQ(Screen().PixelAt(200, 50), 0);
}

TEST_F(HangarPanels, ADestroyedHullShowsOnlyTheOutline) {
    for (int16 hull : {0, -5}) {
        for (int p = 1; p <= 2; ++p) {
            SCOPED_TRACE(p);
            Screen().Clear();
            game.Players[p].hull = hull;
            DrawHullEnergyPanel(game.Players[p]);
            EXPECT_EQ(CountColour(0, 36, 639, 39, 7), 0);
            EXPECT_EQ(Screen().PixelAt(p == 1 ? 380 : 270, 38), 15);
        }
    }
}

}  // namespace
}  // namespace spaceduel
