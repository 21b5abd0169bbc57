#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <utility>
#include <vector>

#include "core/key_codes.h"
#include "game_test.h"
#include "platform/headless/headless_platform.h"
#include "platform/screen.h"

namespace spaceduel {
namespace {

// ---- what the picture shows -----------------------------------------------

class HeadlessBackdrop : public GameTest {};

TEST_F(HeadlessBackdrop, BackdropRecoloursBlackPixelsIncludingExistingOnes) {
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

TEST_F(HeadlessBackdrop, OpeningTheScreenStartsAFreshBlackPicture) {
    Screen().SetDrawColour(3);
    Screen().SetFillColour(5);
    Screen().MovePen(30, 40);
    Screen().SetPixel(1, 1, 4);
    pf.SetBackdropColour(14);
    OpenScreen();
    EXPECT_TRUE(pf.ScreenOpen());
    EXPECT_EQ(pf.Backdrop(), 0);
    EXPECT_EQ(pf.ShownColour(1, 1), 0);
    EXPECT_EQ(pf.ShownColour(0, 0), 0);
    EXPECT_EQ(Screen().DrawColour(), 15);
    EXPECT_EQ(Screen().FillColour(), 15);
    EXPECT_EQ(Screen().PenX(), 0);
    EXPECT_EQ(Screen().PenY(), 0);
    Screen().SetPixel(2, 2, 6);
    CloseScreen();  // the last picture stays as it was
    EXPECT_FALSE(pf.ScreenOpen());
    EXPECT_EQ(Screen().PixelAt(2, 2), 6);
}

// ---- keys, clock and speaker ----------------------------------------------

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

TEST(HeadlessKeys, PushedKeysComeAfterTheScriptFromTheirPoll) {
    HeadlessPlatform pf({{0, 'a'}});
    pf.PushKeys({'b', 'c'}, 3);
    EXPECT_EQ(pf.KeysLeft(), 3u);
    EXPECT_TRUE(pf.KeyWaiting());  // poll 1
    EXPECT_EQ(pf.WaitKey(), 'a');
    EXPECT_FALSE(pf.KeyWaiting());  // poll 2
    EXPECT_TRUE(pf.KeyWaiting());   // poll 3
    EXPECT_EQ(pf.WaitKey(), 'b');
    EXPECT_EQ(pf.WaitKey(), 'c');
    EXPECT_EQ(pf.KeysLeft(), 0u);
}

// The run's one key stream: every code the game reads, stamped with the
// poll count as it stood when it was read.
TEST(HeadlessKeys, EveryCodeReadIsToldWithItsPoll) {
    struct Log : KeyListener {
        std::vector<std::pair<int64_t, int>> reads;
        void KeyRead(int64_t poll, uint8_t code) override { reads.push_back({poll, code}); }
    };
    HeadlessPlatform pf({{0, kEnter}, {0, kExtendedPrefix}, {0, kScanUp}, {3, 'w'}, {3, kEsc}});
    Log log;
    pf.ListenToKeys(&log);
    EXPECT_EQ(pf.WaitKey(), kEnter);  // a blocking read before any poll
    EXPECT_TRUE(pf.KeyWaiting());     // poll 1
    EXPECT_EQ(pf.WaitKey(), kExtendedPrefix);
    EXPECT_EQ(pf.WaitKey(), kScanUp);  // both codes of the key, at the poll that found it
    EXPECT_FALSE(pf.KeyWaiting());     // poll 2
    EXPECT_TRUE(pf.KeyWaiting());      // poll 3
    EXPECT_TRUE(pf.KeyWaiting());      // poll 4
    EXPECT_EQ(pf.WaitKey(), 'w');
    pf.ListenToKeys(nullptr);
    EXPECT_EQ(pf.WaitKey(), kEsc);  // read, but no longer told
    const std::vector<std::pair<int64_t, int>> want = {{0, kEnter}, {1, kExtendedPrefix}, {1, kScanUp}, {4, 'w'}};
    EXPECT_EQ(log.reads, want);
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

// A recording's end line takes the run on past its last key to the poll the
// player's run ended at; a poll limit given still stops it first.
TEST(HeadlessKeys, RecordingEndLineIsThePollLimitOnceKeysAreUsedUp) {
    struct Case {
        std::optional<int64_t> untilPoll;
        int64_t stopsAt;
    };
    for (const Case c : {Case{std::nullopt, 40}, Case{25, 25}, Case{60, 60}}) {
        std::istringstream text("0 a\n# end polls 40\n");
        KeyScriptReader script(text);
        HeadlessPlatform pf(script, c.untilPoll);
        EXPECT_TRUE(pf.KeyWaiting());
        EXPECT_EQ(pf.WaitKey(), 'a');
        while (pf.Polls() < 1000) {
            if (pf.SkipQuietPolls(7) > 0) continue;
            try {
                EXPECT_FALSE(pf.KeyWaiting());
            } catch (const RunStopped& stop) {
                EXPECT_EQ(stop.reason, RunStopped::Reason::PollLimit);
                break;
            }
        }
        EXPECT_EQ(pf.Polls(), c.stopsAt);
    }
}

// Keys pulled from a reader as the game asks: the codes before a bad line
// are played, and the bad line stops the run where it is met, with a poll
// limit or without.
TEST(HeadlessKeys, ScriptReaderGivesKeysUntilItsFirstFault) {
    for (const std::optional<int64_t> untilPoll : {std::optional<int64_t>{}, std::optional<int64_t>{1000}}) {
        std::istringstream text("0 a\n2 Up\n2 Jump\n9 b\n");
        KeyScriptReader script(text);
        HeadlessPlatform pf(script, untilPoll);
        EXPECT_TRUE(pf.KeyWaiting());  // poll 1
        EXPECT_EQ(pf.WaitKey(), 'a');
        EXPECT_TRUE(pf.KeyWaiting());  // poll 2
        EXPECT_EQ(pf.WaitKey(), kExtendedPrefix);
        EXPECT_EQ(pf.WaitKey(), kScanUp);
        EXPECT_FALSE(script.Fault());  // the bad line is not read yet
        try {
            pf.KeyWaiting();
            ADD_FAILURE() << "the bad line did not stop the run";
        } catch (const RunStopped& stop) {
            EXPECT_EQ(stop.reason, RunStopped::Reason::ScriptFault);
        }
        EXPECT_EQ(pf.Polls(), 2);
        ASSERT_TRUE(script.Fault());
        EXPECT_EQ(script.Fault()->line, 3);
    }
}

TEST(HeadlessKeys, PushedKeysComeAfterTheReadersLast) {
    std::istringstream text("0 a\n");
    KeyScriptReader script(text);
    HeadlessPlatform pf(script);
    pf.PushKeys({'z'});
    EXPECT_EQ(pf.WaitKey(), 'a');
    EXPECT_EQ(pf.WaitKey(), 'z');
    EXPECT_THROW(pf.WaitKey(), RunStopped);
}

TEST(HeadlessSpeaker, ToneSinkTakesTheLogAsItHappens) {
    struct Sink : ToneSink {
        std::vector<ToneEvent> got;
        void Tone(const ToneEvent& e) override { got.push_back(e); }
    };
    HeadlessPlatform pf;
    Sink sink;
    pf.SendTonesTo(&sink);
    pf.ToneOn(100);
    pf.WaitMs(3);
    pf.ToneOn(12);  // too low: not logged anywhere
    pf.ToneOff();
    EXPECT_EQ(sink.got, (std::vector<ToneEvent>{{0, 100}, {3, 0}}));
    EXPECT_TRUE(pf.ToneLog().empty());
    pf.SendTonesTo(nullptr);
    pf.ToneOn(200);
    EXPECT_EQ(pf.ToneLog(), (std::vector<ToneEvent>{{3, 200}}));
    EXPECT_EQ(sink.got.size(), 2u);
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
