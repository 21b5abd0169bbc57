#include <gtest/gtest.h>

#include "platform/pc/pace_schedule.h"

namespace spaceduel {
namespace {

// 30 ticks a second at 3000 polls a tick; sleep when 1 ms ahead; start
// afresh when more than 5 ms behind.
constexpr int64_t kRate = 90000;
constexpr Nanos kBatch = kNanosPerMs;
constexpr Nanos kRestart = 5 * kNanosPerMs;
constexpr Nanos kPollCost = 100;  // a fast machine: 100 ns a poll

// Runs the loop on a fake clock for `span`, sleeping as told; returns polls.
int64_t RunFor(PaceSchedule& p, Nanos& now, Nanos span) {
    const Nanos end = now + span;
    int64_t polls = 0;
    while (now < end) {
        now += kPollCost;
        ++polls;
        now += p.Poll(now);
    }
    return polls;
}

TEST(PaceSchedule, SleepsOnlyOnceAWholeBatchAhead) {
    PaceSchedule p(kRate, kBatch, kRestart);
    // With no time passing, poll k is due k * 11.1 us after the start: the
    // 90th poll is the first a whole millisecond ahead.
    for (int k = 1; k < 90; ++k) EXPECT_EQ(p.Poll(0), 0) << k;
    EXPECT_EQ(p.Poll(0), kNanosPerMs);
}

TEST(PaceSchedule, HoldsThirtyTicksASecondOnAFastMachine) {
    PaceSchedule p(kRate, kBatch, kRestart);
    Nanos now = 0;
    const int64_t polls = RunFor(p, now, 10 * kNanosPerSecond);
    EXPECT_NEAR(static_cast<double>(polls) / 3000, 300, 1);  // ticks in 10 s
    EXPECT_EQ(p.Restarts(), 0);
}

TEST(PaceSchedule, ASlowStretchWithinTheSlackIsMadeUp) {
    PaceSchedule p(kRate, kBatch, kRestart);
    Nanos now = 0;
    RunFor(p, now, kNanosPerSecond);
    now += 3 * kNanosPerMs;  // 3 ms lost, less than the slack
    const int64_t polls = RunFor(p, now, kNanosPerSecond - 3 * kNanosPerMs);
    EXPECT_NEAR(polls, kRate, 100);  // the second still has its 90000 polls
    EXPECT_EQ(p.Restarts(), 0);
}

TEST(PaceSchedule, ALongEffectIsNotCaughtUpAfterwards) {
    PaceSchedule p(kRate, kBatch, kRestart);
    Nanos now = 0;
    RunFor(p, now, kNanosPerSecond / 2);
    now += 200 * kNanosPerMs;  // a shot's sounds and flashes
    const int64_t polls = RunFor(p, now, kNanosPerSecond);
    EXPECT_EQ(p.Restarts(), 1);
    // Caught up, the second after the effect would hold 18000 polls more.
    EXPECT_NEAR(polls, kRate, 100);
}

TEST(PaceSchedule, ALongRunKeepsToTheSchedule) {
    PaceSchedule p(kRate, kBatch, kRestart);
    Nanos now = 0;
    const int64_t polls = RunFor(p, now, 100 * kNanosPerSecond);
    EXPECT_NEAR(polls, 100 * kRate, 100);
    EXPECT_EQ(p.Restarts(), 0);
}

}  // namespace
}  // namespace spaceduel
