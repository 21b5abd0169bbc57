#include <gtest/gtest.h>

#include <vector>

#include "platform/pc/wait_chain.h"

namespace spaceduel {
namespace {

constexpr Nanos kMs = kNanosPerMs;
constexpr Nanos kUs = 1000;

// A sound effect on a fake clock: `steps` times a tone switched on, a wait
// of `length`, with `between` of work after each wait; each sleep wakes
// `late` after its end.
struct Sweep {
    Nanos late = 0;
    Nanos between = 0;
    WaitChain chain;
    Nanos now = 5 * kNanosPerSecond;
    std::vector<Nanos> toneStamps;
    int sleeps = 0;

    void Wait(Nanos length) {
        const Nanos called = now;
        const Nanos end = chain.Start(called) + length;
        if (!WaitChain::Quick(called, end)) {
            now = end + late;
            ++sleeps;
        }
        chain.Returned(now, end);
    }
    // Runs the effect; returns how long it sounded, to the tone switched off.
    Nanos Run(int steps, Nanos length) {
        const Nanos first = now;
        for (int i = 0; i < steps; ++i) {
            toneStamps.push_back(chain.Now(now));
            Wait(length);
            now += between;
        }
        toneStamps.push_back(chain.Now(now));  // the tone off
        return toneStamps.back() - first;
    }
};

TEST(WaitChain, ASweepSoundsItsLengthAndSleepsEveryFewSteps) {
    struct Case {
        const char* what;
        Nanos late;
        Nanos length;
        Nanos total;  // of 51 steps
        int sleeps;
    };
    const Case cases[] = {
        {"1 ms steps, sleeps on time: every seventeenth", 0, kMs, 51 * kMs, 3},
        {"1 ms steps, each sleep 40 us late: only the last one's lateness is left", 40 * kUs, kMs, 51 * kMs, 3},
        {"5 ms steps sleep every fourth", 40 * kUs, 5 * kMs, 255 * kMs, 12},
        // Late by more than can be caught up: each sleep makes up its share.
        {"5 ms steps, each sleep 1 ms late", kMs, 5 * kMs, 255 * kMs + 12 * (kMs - WaitChain::kCatchUp), 12},
        {"20 ms steps, longer than a display frame, sleep every step", 0, 20 * kMs, 1020 * kMs, 51},
    };
    for (const Case& c : cases) {
        Sweep sweep;
        sweep.late = c.late;
        EXPECT_EQ(sweep.Run(51, c.length), c.total) << c.what;
        EXPECT_EQ(sweep.sleeps, c.sleeps) << c.what;
    }
}

TEST(WaitChain, EveryToneOfASweepIsStampedItsStepApart) {
    Sweep sweep;
    sweep.late = 40 * kUs;
    sweep.Run(91, kMs);  // a missile's rise
    for (size_t i = 1; i < sweep.toneStamps.size(); ++i)
        EXPECT_EQ(sweep.toneStamps[i] - sweep.toneStamps[i - 1], kMs) << "step " << i;
}

TEST(WaitChain, AWaitAfterAGapIsWholeAndAStallIsNotMadeUpAtOnce) {
    WaitChain chain;
    const Nanos t = kNanosPerSecond;
    chain.Returned(t + 50 * kUs, t);  // woke 50 us late
    EXPECT_EQ(chain.Start(t + 50 * kUs + kMs), t + 50 * kUs + kMs) << "a millisecond of work since: no catching up";
    EXPECT_EQ(chain.Start(t + 60 * kUs), t + 10 * kUs) << "called at once: counts from where the last was to end";
    EXPECT_EQ(chain.Now(t + 60 * kUs), t + 10 * kUs) << "a tone switched at once is stamped on the effect's clock";
    EXPECT_EQ(chain.Now(t + 2 * kMs), t + 2 * kMs) << "later, the host's time";

    chain.Returned(t + 10 * kMs, t);  // held up for 10 ms
    EXPECT_EQ(chain.Start(t + 10 * kMs), t + 10 * kMs - WaitChain::kCatchUp);

    chain.Returned(t, t + 3 * kMs);  // returned at once, 3 ms ahead
    EXPECT_EQ(chain.Now(t + kMs), t + 3 * kMs);
    EXPECT_EQ(chain.Start(t + kMs), t + 3 * kMs);
    EXPECT_EQ(chain.Now(t + 4 * kMs), t + 4 * kMs) << "the host's clock has caught up";
    EXPECT_EQ(chain.Start(t + 4 * kMs), t + 4 * kMs);
}

}  // namespace
}  // namespace spaceduel
