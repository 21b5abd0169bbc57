#include <gtest/gtest.h>

#include <functional>

#include "battle/battle_gauges.h"
#include "duel_fixture.h"

namespace spaceduel {
namespace {

class BattleGauges : public DuelTest {};

TEST_F(BattleGauges, HullBarsMirrorAboutTheMiddle) {
    for (Ship* s : {&one, &two}) {
        s->maxHull = 200;
        s->hull = 120;
    }
    Screen().SetFillColour(13);
    Screen().FillBox(0, 433, 639, 442);  // rubbish on the hull row and around it
    DrawHullBars();

    // Player 1: frame 350..551, bar 351..470.
    EXPECT_EQ(Screen().PixelAt(350, 435), 15);
    EXPECT_EQ(Screen().PixelAt(551, 440), 15);
    EXPECT_EQ(Screen().PixelAt(350, 437), 15);
    EXPECT_EQ(Screen().PixelAt(551, 437), 15);
    // 120 hull points light 120 columns on four rows; the 80 points missing from 200 stay black.
    EXPECT_EQ(CountColour(351, 436, 470, 439, 7), 120 * 4);
    EXPECT_EQ(CountColour(471, 436, 550, 439, 0), 80 * 4);
    // Player 2: frame 300..99, bar 299..180.
    EXPECT_EQ(Screen().PixelAt(300, 435), 15);
    EXPECT_EQ(Screen().PixelAt(99, 440), 15);
    EXPECT_EQ(CountColour(180, 436, 299, 439, 7), 120 * 4);
    EXPECT_EQ(CountColour(100, 436, 179, 439, 0), 80 * 4);
    // The whole row between the frames was blanked, the rows outside it not.
    EXPECT_EQ(CountColour(301, 435, 349, 440, 0), 49 * 6);
    EXPECT_EQ(CountColour(0, 435, 98, 440, 0), 99 * 6);
    EXPECT_EQ(CountColour(0, 434, 639, 434, 13), 640);
    EXPECT_EQ(CountColour(0, 441, 639, 441, 13), 640);
}

TEST_F(BattleGauges, DestroyedShipShowsAnEmptyFrame) {
    // A hull below zero must look like zero and not run backwards out of the frame.
    for (int16 hull : {0, -15}) {
        one.maxHull = two.maxHull = 100;
        one.hull = two.hull = hull;
        DrawHullBars();
        EXPECT_EQ(CountLit(351, 436, 450, 439), 0) << hull;
        EXPECT_EQ(CountLit(200, 436, 299, 439), 0) << hull;
        EXPECT_EQ(Screen().PixelAt(451, 437), 15);
        EXPECT_EQ(Screen().PixelAt(199, 437), 15);
    }
}

TEST_F(BattleGauges, EnergyLinesFromTheMiddleOutwards) {
    struct Case {
        int16 energy;
        int p1From, p1To, p2From, p2To;  // lit x range on row 430
    };
    // Player 1's line runs from 351 to 350 + energy, player 2's from 299 to 300 - energy. At 0 the
    // end falls one pixel behind the start, and both ends are lit.
    const Case cases[] = {
        {0, 350, 351, 299, 300},  // still two pixels each
        {1, 351, 351, 299, 299},
        {100, 351, 450, 200, 299},
    };
    for (const Case& c : cases) {
        one.energy = two.energy = c.energy;
        RedrawEnergyGauge();
        // The count over the full row rules out stray pixels; the two below it fix the positions.
        EXPECT_EQ(CountColour(0, 430, 639, 430, 4), (c.p1To - c.p1From + 1) + (c.p2To - c.p2From + 1)) << c.energy;
        EXPECT_EQ(CountColour(c.p1From, 430, c.p1To, 430, 4), c.p1To - c.p1From + 1) << c.energy;
        EXPECT_EQ(CountColour(c.p2From, 430, c.p2To, 430, 4), c.p2To - c.p2From + 1) << c.energy;
    }
}

TEST_F(BattleGauges, OnlyTheRedrawClearsTheEnergyRow) {
    // The lines end at 350 + 100 = 450 and 300 - 50 = 250, the pixels probed below.
    one.energy = 100;
    two.energy = 50;
    DrawEnergyLines();
    one.energy = 20;
    two.energy = 10;
    DrawEnergyLines();  // drawn over: the longer lines still show
    EXPECT_EQ(Screen().PixelAt(450, 430), 4);
    EXPECT_EQ(Screen().PixelAt(250, 430), 4);
    RedrawEnergyGauge();
    EXPECT_EQ(Screen().PixelAt(450, 430), 0);
    EXPECT_EQ(Screen().PixelAt(250, 430), 0);
    // Only the new lines remain, 20 + 10 pixels.
    EXPECT_EQ(CountColour(0, 430, 639, 430, 4), 30);
}

// The lines drawn again every tick are the lines drawn over themselves,
// whatever happened to their row meanwhile: a ship's erase box over part of
// them, a pixel of another colour on them, a pixel elsewhere on the row, a
// whole picture put in the screen's place, the colour drawn with before.
// Where nothing changed, nothing is counted as changed.
TEST_F(BattleGauges, EnergyLinesDrawnAgainAreTheLinesOverThemselves) {
    IndexedFrame other;
    other.SetPixel(400, 430, 9);
    const std::function<void(IndexedFrame&)> meanwhile[] = {
        [](IndexedFrame&) {},
        [](IndexedFrame& f) { f.SetFillColour(0), f.FillBox(387, 417, 413, 443); },
        [](IndexedFrame& f) { f.SetPixel(250, 430, 14); },
        [](IndexedFrame& f) { f.SetPixel(620, 430, 14); },
        [](IndexedFrame& f) { f.SetPixel(400, 429, 14); },
        [&](IndexedFrame& f) { f = other; },
        [](IndexedFrame& f) { f.SetDrawColour(11); },
    };
    one.energy = 100;
    two.energy = 80;
    for (const auto& change : meanwhile)
        for (int round = 0; round < 3; ++round) {
            if (round == 1) {
                change(Screen());
                one.energy = static_cast<int16>(one.energy + 1);
            }
            IndexedFrame wanted = Screen();
            wanted.SetDrawColour(4);
            wanted.DrawLine(351, 430, 350 + one.energy, 430);
            wanted.DrawLine(299, 430, 300 - two.energy, 430);
            bool rowChanges = false;
            for (int x = 0; x < kScreenWidth; ++x) rowChanges |= Screen().PixelAt(x, 430) != wanted.PixelAt(x, 430);
            const uint64_t before = Screen().Versions().rows[430];
            DrawEnergyLines();
            ASSERT_EQ(Screen().Pixels(), wanted.Pixels()) << "round " << round;
            EXPECT_EQ(Screen().DrawColour(), 4);
            EXPECT_EQ(Screen().Versions().rows[430] != before, rowChanges) << "round " << round;
        }
}

}  // namespace
}  // namespace spaceduel
