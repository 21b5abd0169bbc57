#include "platform/pc/watch_playback.h"

#include <gtest/gtest.h>

#include <limits>

#include "watched_key_list.h"

namespace spaceduel {
namespace {

constexpr Nanos kMs = kNanosPerMs;

// A duel key at poll 500, then two blocking screens' keys 400 ms and
// 1000 ms into the run; the duel polled to 900 in all.
WatchPlayback Playing(Nanos start) {
    WatchPlayback playback;
    playback.Start(KeyList({{500, 'a', 10}, {500, 13, 400}, {500, 27, 1000}}), 900, start);
    return playback;
}

TEST(WatchPlayback, DuelKeysAtTheirPollsAndBlockingKeysAfterTheRecordedPause) {
    WatchPlayback playback = Playing(0);
    EXPECT_FALSE(playback.DueByPoll(499));
    EXPECT_TRUE(playback.DueByPoll(500));
    EXPECT_EQ(playback.HostTimeLeft(3 * kMs), 0);  // found by its poll: at once
    EXPECT_EQ(playback.Take(3 * kMs), 'a');

    // The Enter came 390 ms after the 'a' when it was played; a blocking
    // screen asks for it without a poll.
    EXPECT_EQ(playback.HostTimeLeft(3 * kMs), 390 * kMs);
    EXPECT_EQ(playback.HostTimeLeft(300 * kMs), 93 * kMs);
    EXPECT_LE(playback.HostTimeLeft(393 * kMs), 0);
    EXPECT_EQ(playback.Take(400 * kMs), 13);  // given 7 ms late: the next pause counts from then

    // Tab held from 500 ms: the 600 ms pause before Esc goes 8 times as fast.
    playback.SetFast(true, 500 * kMs);
    EXPECT_EQ(playback.HostTimeLeft(500 * kMs), (600 - 100) * kMs / 8);
    playback.SetFast(false, 520 * kMs);  // 160 ms of the recording's time went by in those 20
    EXPECT_EQ(playback.HostTimeLeft(520 * kMs), (600 - 100 - 160) * kMs);
    EXPECT_EQ(playback.Take(860 * kMs), 27);

    EXPECT_TRUE(playback.UsedUp());
    EXPECT_FALSE(playback.Over(899));  // the duel went on after its last key
    EXPECT_FALSE(playback.Over(900));  // to the last poll its run answered
    EXPECT_TRUE(playback.Over(901));
}

// A recording's times are outside input: the largest and smallest make a
// key wait as long as a clock counts, or not at all, never a wrapped time.
TEST(WatchPlayback, HostileTimesNeitherWrapNorOverflow) {
    constexpr int64_t kMost = std::numeric_limits<int64_t>::max();
    constexpr int64_t kLeast = std::numeric_limits<int64_t>::min();
    WatchPlayback playback;
    playback.Start(KeyList({{0, 'a', kLeast}, {0, 'b', kMost}, {0, 'c', kLeast}, {0, 'd', 5}}), 0, 7 * kMs);
    EXPECT_LE(playback.HostTimeLeft(7 * kMs), 0);  // before the run began: at once
    EXPECT_EQ(playback.Take(7 * kMs), 'a');
    EXPECT_GT(playback.HostTimeLeft(8 * kMs), 1'000'000 * kNanosPerSecond);
    EXPECT_EQ(playback.Take(8 * kMs), 'b');
    EXPECT_LE(playback.HostTimeLeft(9 * kMs), 0);
    EXPECT_EQ(playback.Take(9 * kMs), 'c');
    EXPECT_GT(playback.HostTimeLeft(9 * kMs), 1'000'000 * kNanosPerSecond);
}

// A recording of any length plays in small memory: a key is read from the
// recording only once the one before it has been given.
TEST(WatchPlayback, ReadsEachKeyOnlyWhenTheOneBeforeIsGiven) {
    size_t read = 0;
    WatchPlayback playback;
    playback.Start(KeyList({{10, 'a', 0}, {20, 'b', 0}, {20, 'c', 0}}, &read), 20, 0);
    EXPECT_EQ(read, 1u);
    EXPECT_FALSE(playback.DueByPoll(9));
    EXPECT_TRUE(playback.DueByPoll(10));
    EXPECT_EQ(read, 1u);
    EXPECT_EQ(playback.Take(0), 'a');
    EXPECT_EQ(read, 2u);
    EXPECT_TRUE(playback.DueByPoll(20));
    EXPECT_EQ(playback.Take(0), 'b');
    EXPECT_EQ(playback.Take(0), 'c');
    EXPECT_EQ(read, 3u);
    EXPECT_TRUE(playback.Over(21));
}

TEST(WatchPlayback, APauseStopsTheRecordingsTime) {
    WatchPlayback playback = Playing(1000 * kMs);
    playback.DueByPoll(500);
    playback.Take(1000 * kMs);
    playback.Clock(1100 * kMs);   // paused at 100 ms of the 390 ms pause
    playback.Resume(5100 * kMs);  // four seconds later
    EXPECT_EQ(playback.HostTimeLeft(5100 * kMs), 290 * kMs);
}

}  // namespace
}  // namespace spaceduel
