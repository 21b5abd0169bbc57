#include <gtest/gtest.h>

#include "game_test.h"

namespace spaceduel {
namespace {

// ---- random generator and maths -------------------------------------------

TEST(Random, SequenceFromSeedZero) {
    // seed = seed * 134775813 + 1, result = seed * n >> 32, worked out by hand
    // from seed 0: the seeds run 1, 134775814, 3698175007, ...
    struct Case {
        int n;
        std::vector<int> values;
        uint32_t seedAfter;
    };
    const Case cases[] = {
        {100, {0, 3, 86, 20, 27}, 1172187917u},
        {65535, {0, 2056, 56428, 13276}, 870078620u},
        {3, {0, 0, 2, 0, 0, 2}, 2884733762u},
    };
    for (const Case& c : cases) {
        HeadlessPlatform pf;
        EXPECT_EQ(game.random.seed, 0u);
        std::vector<int> got;
        for (size_t i = 0; i < c.values.size(); ++i) got.push_back(pf.Random(c.n));
        EXPECT_EQ(got, c.values) << "n = " << c.n;
        EXPECT_EQ(game.random.seed, c.seedAfter) << "n = " << c.n;
    }
}

TEST(Random, OneIsAlwaysZeroAndResultsStayBelowN) {
    HeadlessPlatform pf;
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(pf.Random(1), 0);
        const int v = pf.Random(7);
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 7);
    }
}

TEST(Maths, RoundsHalvesAwayFromZero) {
    const std::pair<double, int> cases[] = {
        {0.5, 1}, {-0.5, -1}, {1.5, 2}, {2.5, 3}, {-2.5, -3}, {2.4999, 2}, {-2.4999, -2}, {-0.2, 0}, {109.5, 110},
    };
    for (auto [v, want] : cases) EXPECT_EQ(Round(v), want) << v;
}

TEST(Maths, DegreesTurnIntoRadians) {
    EXPECT_DOUBLE_EQ(DegreesToRadians(180), 3.141592653589793);
    EXPECT_EQ(DegreesToRadians(90), 90.0 * 3.141592653589793 / 180.0);
    EXPECT_NEAR(Sin(DegreesToRadians(90)), 1.0, 1e-15);
    EXPECT_NEAR(Cos(DegreesToRadians(180)), -1.0, 1e-15);
}

// ---- headless drawing ------------------------------------------------------

class HeadlessDrawing : public GameTest {};

TEST_F(HeadlessDrawing, LinesIncludeBothEndsAndStayConnected) {
    Screen().SetDrawColour(9);
    Screen().DrawLine(10, 10, 20, 14);
    EXPECT_EQ(Screen().PixelAt(10, 10), 9);
    EXPECT_EQ(Screen().PixelAt(20, 14), 9);
    EXPECT_EQ(CountColour(0, 0, 639, 479, 9), 11);  // one pixel per column on a shallow line
    Screen().DrawLine(5, 30, 5, 30);
    EXPECT_EQ(Screen().PixelAt(5, 30), 9);
    Screen().DrawLine(50, 40, 50, 30);  // drawn upwards
    EXPECT_EQ(CountColour(50, 30, 50, 40, 9), 11);
}

TEST_F(HeadlessDrawing, CircleIsEightWaySymmetricOutline) {
    Screen().SetDrawColour(3);
    Screen().DrawCircle(100, 100, 5);
    for (auto [dx, dy] : {std::pair{0, 5}, {5, 0}, {0, -5}, {-5, 0}, {3, 4}, {4, 3}, {-3, 4}, {-4, -3}})
        EXPECT_EQ(Screen().PixelAt(100 + dx, 100 + dy), 3) << dx << "," << dy;
    EXPECT_EQ(Screen().PixelAt(100, 100), 0);  // an outline only
    for (int dy = -5; dy <= 5; ++dy)
        for (int dx = -5; dx <= 5; ++dx)
            EXPECT_EQ(Screen().PixelAt(100 + dx, 100 + dy), Screen().PixelAt(100 - dx, 100 + dy)) << dx << "," << dy;
    Screen().DrawCircle(200, 200, 1);  // the smallest ring is four pixels round its centre
    EXPECT_EQ(CountColour(199, 199, 201, 201, 3), 4);
    EXPECT_EQ(Screen().PixelAt(200, 200), 0);
}

TEST_F(HeadlessDrawing, BoxesAndFilledBoxesInEitherCornerOrder) {
    Screen().SetDrawColour(15);
    Screen().DrawBox(10, 10, 14, 13);
    EXPECT_EQ(CountColour(10, 10, 14, 13, 15), 14);  // the outline of a 5 x 4 box
    EXPECT_EQ(Screen().PixelAt(12, 11), 0);

    Screen().SetFillColour(7);
    Screen().FillBox(299, 436, 180, 439);  // larger x first, as player 2's gauges pass it
    EXPECT_EQ(CountColour(170, 430, 310, 445, 7), 120 * 4);
    Screen().FillBox(40, 45, 30, 41);
    EXPECT_EQ(CountColour(30, 41, 40, 45, 7), 11 * 5);
    EXPECT_EQ(Screen().DrawColour(), 15);  // filling leaves the drawing colour alone
}

TEST_F(HeadlessDrawing, EverythingClipsAtAllFourEdges) {
    Screen().SetDrawColour(12);
    Screen().SetFillColour(12);
    Screen().DrawLine(-50, 5, 700, 5);      // across left and right
    Screen().DrawLine(5, -50, 5, 600);      // across top and bottom
    Screen().FillBox(630, 470, 700, 700);   // bottom right corner
    Screen().DrawCircle(0, 0, 3);           // top left corner
    Screen().SetPixel(-1, 10, 12);
    Screen().SetPixel(640, 10, 12);
    Screen().SetPixel(10, 480, 12);
    EXPECT_EQ(CountColour(0, 5, 639, 5, 12), 640);
    EXPECT_EQ(CountColour(5, 0, 5, 479, 12), 480);
    EXPECT_EQ(CountColour(630, 470, 639, 479, 12), 100);
    EXPECT_EQ(Screen().PixelAt(3, 0), 12);
    EXPECT_EQ(Screen().PixelAt(0, 3), 12);
    // The crossing lines share one pixel; the corner box touches neither; of
    // the radius-3 ring round (0, 0) only its five pixels with x, y >= 0 show.
    EXPECT_EQ(CountColour(0, 0, 639, 479, 12), 640 + 480 - 1 + 100 + 5);
}

TEST_F(HeadlessDrawing, PenMovesWithPenLinesAndClearResetsIt) {
    Screen().SetDrawColour(2);
    Screen().MovePen(10, 10);
    Screen().DrawPenLine(20, 10);
    Screen().DrawPenLine(20, 20);
    EXPECT_EQ(Screen().PenX(), 20);
    EXPECT_EQ(Screen().PenY(), 20);
    EXPECT_EQ(CountColour(10, 10, 20, 20, 2), 21);
    Screen().DrawLine(0, 0, 5, 5);  // plain lines leave the pen where it is
    EXPECT_EQ(Screen().PenX(), 20);
    Screen().Clear();
    EXPECT_EQ(Screen().PenX(), 0);
    EXPECT_EQ(Screen().PenY(), 0);
    EXPECT_EQ(CountLit(0, 0, 639, 479), 0);
}

TEST_F(HeadlessDrawing, SetPixelKeepsTheDrawColour) {
    Screen().SetDrawColour(5);
    Screen().SetPixel(3, 4, 14);
    EXPECT_EQ(Screen().PixelAt(3, 4), 14);
    EXPECT_EQ(Screen().DrawColour(), 5);
}

TEST_F(HeadlessDrawing, BackdropRecoloursBlackPixelsIncludingExistingOnes) {
    Screen().SetPixel(1, 1, 4);
    pf.SetBackdropColour(14);
    EXPECT_EQ(pf.ShownColour(0, 0), 14);  // drawn before the call
    EXPECT_EQ(pf.ShownColour(1, 1), 4);
    EXPECT_EQ(Screen().PixelAt(0, 0), 0);  // the frame itself stays black
    std::vector<uint8_t> rgb = pf.ShownRgb();
    EXPECT_EQ(rgb[0], 0xFF);
    EXPECT_EQ(rgb[1], 0xFF);
    EXPECT_EQ(rgb[2], 0x55);
    pf.SetBackdropColour(0);
    EXPECT_EQ(pf.ShownColour(0, 0), 0);
}

// ---- headless keys, clock and speaker -------------------------------------

TEST(HeadlessKeys, PollsCountAndCodesWaitForTheirPoll) {
    HeadlessPlatform pf({{0, 'a'}, {3, 'b'}});
    EXPECT_TRUE(pf.KeyWaiting());  // poll 1: 'a' was due from poll 0
    EXPECT_EQ(pf.WaitKey(), 'a');
    EXPECT_FALSE(pf.KeyWaiting());  // poll 2
    EXPECT_TRUE(pf.KeyWaiting());   // poll 3
    EXPECT_TRUE(pf.KeyWaiting());   // still waiting at poll 4
    EXPECT_EQ(pf.Polls(), 4);
    EXPECT_EQ(pf.WaitKey(), 'b');
}

TEST(HeadlessKeys, BlockingReadsIgnorePollsAndCountNone) {
    HeadlessPlatform pf({{1000, 'x'}});
    EXPECT_EQ(pf.WaitKey(), 'x');
    EXPECT_EQ(pf.Polls(), 0);
    EXPECT_THROW(pf.WaitKey(), RunStopped);
}

TEST(HeadlessKeys, StopsWhenKeysAreUsedUpWithoutAPollLimit) {
    HeadlessPlatform pf({{0, 'a'}});
    EXPECT_TRUE(pf.KeyWaiting());
    pf.WaitKey();
    EXPECT_THROW(pf.KeyWaiting(), RunStopped);
    EXPECT_EQ(pf.Polls(), 1);  // the refused call was not answered
}

TEST(HeadlessKeys, PollLimitStopsWhetherOrNotCodesAreLeft) {
    HeadlessPlatform noKeys({}, 3);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(noKeys.KeyWaiting());
    EXPECT_THROW(noKeys.KeyWaiting(), RunStopped);
    EXPECT_EQ(noKeys.Polls(), 3);

    HeadlessPlatform keysLeft({{100, 'a'}}, 2);
    keysLeft.KeyWaiting();
    keysLeft.KeyWaiting();
    EXPECT_THROW(keysLeft.KeyWaiting(), RunStopped);

    HeadlessPlatform zero({{0, 'a'}}, 0);
    EXPECT_THROW(zero.KeyWaiting(), RunStopped);
}

TEST(HeadlessSpeaker, LogsTonesAtVirtualTimeAndDropsLowOnes) {
    HeadlessPlatform pf;
    pf.ToneOn(5500);
    pf.WaitMs(5);
    pf.ToneOff();
    pf.ToneOn(18);  // too low to sound: changes nothing, not logged
    pf.ToneOn(0);
    pf.ToneOn(19);
    pf.WaitMs(10);
    EXPECT_EQ(pf.ToneHz(), 19);
    EXPECT_EQ(pf.NowMs(), 15);
    const std::vector<ToneEvent> want = {{0, 5500}, {5, 0}, {5, 19}};
    EXPECT_EQ(pf.ToneLog(), want);
}

}  // namespace
}  // namespace spaceduel
