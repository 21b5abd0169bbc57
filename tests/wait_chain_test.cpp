#include <gtest/gtest.h>

#include "platform/pc/wait_chain.h"

namespace spaceduel {
namespace {

constexpr Nanos kMs = kNanosPerMs;
constexpr Nanos kUs = 1000;

// Runs `steps` waits of `length` one after the other on a fake clock whose
// sleeps wake `late` after their end, with `between` of work between two
// waits; returns how long they took in all.
Nanos RunSweep(int steps, Nanos length, Nanos late, Nanos between) {
    WaitChain chain;
    const Nanos first = 5 * kNanosPerSecond;
    Nanos now = first;
    for (int i = 0; i < steps; ++i) {
        const Nanos end = chain.Start(now) + length;
        now = std::max(now, end) + late;
        chain.Returned(now, end);
        now += between;
    }
    return now - first;
}

TEST(WaitChain, StepsOfASweepAddUpToItsLength) {
    struct Case {
        const char* what;
        Nanos late;
        Nanos between;
        Nanos total;  // of 51 waits of 1 ms
    };
    const Case cases[] = {
        {"sleeps on time", 0, 0, 51 * kMs},
        {"each sleep 40 us late: only the last one's lateness is left", 40 * kUs, 0, 51 * kMs + 40 * kUs},
        {"the work between the steps still counts", 40 * kUs, 2 * kUs, 51 * kMs + 40 * kUs + 51 * 2 * kUs},
        // Late by more than can be caught up: each step makes up its share.
        {"each sleep 1 ms late", kMs, 0, 51 * kMs + 51 * (kMs - WaitChain::kCatchUp) + WaitChain::kCatchUp},
    };
    for (const Case& c : cases) EXPECT_EQ(RunSweep(51, kMs, c.late, c.between), c.total) << c.what;
}

TEST(WaitChain, AWaitAfterAGapIsWholeAndAStallIsNotMadeUpAtOnce) {
    WaitChain chain;
    const Nanos t = kNanosPerSecond;
    chain.Returned(t + 50 * kUs, t);  // woke 50 us late
    EXPECT_EQ(chain.Start(t + 50 * kUs + kMs), t + 50 * kUs + kMs) << "a millisecond of work since: no catching up";
    EXPECT_EQ(chain.Start(t + 60 * kUs), t + 10 * kUs) << "called at once: counts from where the last was to end";

    chain.Returned(t + 10 * kMs, t);  // held up for 10 ms
    EXPECT_EQ(chain.Start(t + 10 * kMs), t + 10 * kMs - WaitChain::kCatchUp);
}

}  // namespace
}  // namespace spaceduel
