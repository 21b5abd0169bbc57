#include <gtest/gtest.h>

#include "core/duel_pace.h"
#include "platform/pc/pace_schedule.h"

namespace spaceduel {
namespace {

// The duel's pace (30 ticks a second at 3000 polls a tick); sleep when 1 ms
// ahead; start afresh when more than 5 ms behind.
constexpr int64_t kRate = kDuelPollsPerSecond;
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
    // With no time passing, poll k is due k / kRate seconds after the start
    // (11.1 us apart at 90000 a second): the first poll a whole millisecond
    // ahead is the first to sleep.
    const int64_t pollsPerMs = kRate / 1000;
    for (int64_t k = 1; k < pollsPerMs; ++k) EXPECT_EQ(p.Poll(0), 0) << k;
    EXPECT_EQ(p.Poll(0), kNanosPerMs);
}

TEST(PaceSchedule, HoldsThirtyTicksASecondOnAFastMachine) {
    PaceSchedule p(kRate, kBatch, kRestart);
    Nanos now = 0;
    const int64_t polls = RunFor(p, now, 10 * kNanosPerSecond);
    EXPECT_NEAR(static_cast<double>(polls) / kPollsPerTick, 10 * kTicksPerSecond, 1);  // ticks in 10 s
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

// A quiet stretch of 100 ms of polls, slept through, that a key cuts short:
// the polls it counts are those the schedule had due, so a loop that was
// behind when the stretch began keeps the time it had to make up.
TEST(PaceSchedule, AStretchCutShortCountsThePollsDueByThen) {
    constexpr int64_t kStretch = kRate / 10;  // 100 ms
    struct Case {
        const char* name;
        Nanos behind;  // how late the loop was when the stretch began
        Nanos cutAt;   // the key, after the stretch began
        int64_t counted;
    };
    const Case cases[] = {
        {"on time, cut after 40 ms", 0, 40 * kNanosPerMs, 3600},
        {"3 ms behind, cut after 40 ms", 3 * kNanosPerMs, 40 * kNanosPerMs, 3870},
        {"on time, cut at once", 0, 0, 0},
        {"cut after the stretch's end", 0, 150 * kNanosPerMs, kStretch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaceSchedule p(kRate, kBatch, kRestart);
        p.Poll(0);                               // the schedule starts: poll 0 due at 0
        const Nanos start = c.behind;            // every later poll is due 1/90000 s apart
        const Nanos until = start + p.Poll(start, kStretch);
        const int64_t counted = p.CutShort(start + c.cutAt, until, kStretch);
        EXPECT_NEAR(counted, c.counted, 1);
        // The schedule goes on from the key: 90 polls more are 1 ms ahead.
        EXPECT_EQ(p.Poll(start + c.cutAt, 90), kNanosPerMs);
    }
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
