#include <gtest/gtest.h>

#include <vector>

#include "platform/pc/typematic.h"

namespace spaceduel {
namespace {

constexpr Nanos Ms(double ms) { return static_cast<Nanos>(ms * kNanosPerMs); }
constexpr double kPeriodMs = 1000.0 / 10.9;  // 91.74 ms between repeats
// Keys by their USB HID usage, as the window hands them over.
constexpr int kUp = 82;
constexpr int kW = 26;

TEST(Typematic, FirstRepeatAfterHalfASecondThenTenPointNineASecond) {
    Typematic t;
    t.Press(kUp, 0);
    EXPECT_TRUE(t.Due(Ms(499.9)).empty());
    EXPECT_EQ(t.Due(Ms(500)), std::vector<int>{kUp});
    EXPECT_TRUE(t.Due(Ms(500 + kPeriodMs - 0.1)).empty());
    EXPECT_EQ(t.Due(Ms(500 + kPeriodMs)), std::vector<int>{kUp});
    // Repeats at 500 + k * 91.74 ms: by 1500 ms those for k = 0..10.
    Typematic fresh;
    fresh.Press(kUp, 0);
    EXPECT_EQ(fresh.Due(Ms(1500)).size(), 11u);
    EXPECT_NEAR(fresh.NextDue(), Ms(500 + 11 * kPeriodMs), 1);
}

TEST(Typematic, TwoKeysHeldAtOnceBothRepeatAndReleaseStopsOnlyOne) {
    Typematic t;
    t.Press(kUp, 0);
    t.Press(kW, Ms(200));
    // Up repeats at 500, 591.7, 683.5, 775.2, 866.9, 958.7; w at 700, 791.7,
    // 883.5, 975.2: both keep their own clocks, in time order.
    const std::vector<int> want = {kUp, kUp, kUp, kW, kUp, kW, kUp, kW, kUp, kW};
    EXPECT_EQ(t.Due(Ms(1000)), want);

    t.Release(kUp);
    EXPECT_FALSE(t.Held(kUp));
    // w goes on: 1066.9, 1158.7; Up makes no more.
    EXPECT_EQ(t.Due(Ms(1200)), (std::vector<int>{kW, kW}));
    t.Release(kW);
    EXPECT_TRUE(t.Due(Ms(5000)).empty());
    EXPECT_EQ(t.NextDue(), Typematic::kNever);
}

// The milliseconds at which `t` repeats, stepping its clock 1 ms at a time
// from `from` to `to`; `pressAgain` lists times at which the held key goes
// down once more without a key-up.
std::vector<int> RepeatTimes(Typematic& t, int key, int from, int to, std::vector<int> pressAgain = {}) {
    std::vector<int> at;
    for (int ms = from; ms <= to; ++ms) {
        for (int again : pressAgain)
            if (again == ms) t.Press(key, Ms(ms));
        const size_t due = t.Due(Ms(ms)).size();
        at.insert(at.end(), due, ms);
    }
    return at;
}

TEST(Typematic, APressOfAHeldKeyKeepsItsClockAndAStopMakesNothingUp) {
    // Up held from 0 ms repeats at 500 + k * 91.74 ms: 17 times by 2000 ms.
    Typematic once;
    once.Press(kUp, 0);
    const std::vector<int> heldOnce = RepeatTimes(once, kUp, 1, 2000);
    ASSERT_EQ(heldOnce.size(), 17u);
    EXPECT_EQ(heldOnce[0], 500);
    EXPECT_EQ(heldOnce[1], 592);
    EXPECT_EQ(heldOnce[16], 1968);

    // Pressed again while still held, in the delay (400 ms) and while
    // repeating (1200 ms, 1968 ms right on a repeat): the delay does not
    // start again and no repeat is added, so the repeats come as before.
    Typematic again;
    again.Press(kUp, 0);
    EXPECT_EQ(RepeatTimes(again, kUp, 1, 2000, {400, 1200, 1968}), heldOnce);
    EXPECT_NEAR(again.NextDue(), Ms(500 + 17 * kPeriodMs), 1);

    // The machine stands still for a second: the repeat due at 2059.6 ms
    // comes a second later, alone, and the rest follow on the same beat.
    again.Delay(Ms(1000));
    const std::vector<int> afterStop = RepeatTimes(again, kUp, 2001, 3300);
    const std::vector<int> wantAfterStop = {3060, 3152, 3244};
    EXPECT_EQ(afterStop, wantAfterStop);

    // A stop in the delay puts off the first repeat just as far.
    Typematic early;
    early.Press(kUp, 0);
    early.Press(kUp, Ms(400));
    EXPECT_EQ(early.NextDue(), Ms(500));
    early.Delay(Ms(1000));
    EXPECT_TRUE(early.Due(Ms(1499)).empty());
    EXPECT_EQ(early.Due(Ms(1500)), std::vector<int>{kUp});
    early.Press(kW, Ms(1500));
    early.ReleaseAll();
    EXPECT_TRUE(early.Due(Ms(9000)).empty());
}

}  // namespace
}  // namespace spaceduel
