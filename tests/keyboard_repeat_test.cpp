#include <gtest/gtest.h>

#include <vector>

#include "platform/pc/type_ahead.h"
#include "platform/pc/typematic.h"

namespace spaceduel {
namespace {

constexpr Nanos Ms(double ms) { return static_cast<Nanos>(ms * kNanosPerMs); }
constexpr double kPeriodMs = 1000.0 / 10.9;  // 91.74 ms between repeats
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

TEST(Typematic, APressOfAHeldKeyKeepsItsClockAndAStopMakesNothingUp) {
    Typematic t;
    t.Press(kUp, 0);
    t.Press(kUp, Ms(400));  // a second key-down without a key-up
    EXPECT_EQ(t.NextDue(), Ms(500));
    t.Delay(Ms(1000));  // the machine stood still for a second
    EXPECT_TRUE(t.Due(Ms(1499)).empty());
    EXPECT_EQ(t.Due(Ms(1500)).size(), 1u);
    t.Press(kW, Ms(1500));
    t.ReleaseAll();
    EXPECT_TRUE(t.Due(Ms(9000)).empty());
}

TEST(TypeAhead, FifteenKeysFitAndTheSixteenthIsDropped) {
    TypeAhead b;
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(b.Push(KeyCodes::Plain(static_cast<uint8_t>('a' + i)))) << i;
    EXPECT_FALSE(b.Push(KeyCodes::Plain('z')));
    std::vector<uint8_t> read;
    while (!b.Empty()) read.push_back(b.Pop());
    ASSERT_EQ(read.size(), 15u);
    EXPECT_EQ(read.front(), 'a');
    EXPECT_EQ(read.back(), 'a' + 14);  // the dropped 'z' never comes
}

TEST(TypeAhead, AnExtendedKeyTakesOnePlaceAndReadsAsTwoCodes) {
    TypeAhead b;
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(b.Push(KeyCodes::Extended(72)));
    EXPECT_FALSE(b.Push(KeyCodes::Plain('w')));
    EXPECT_EQ(b.Pop(), 0);
    // Reading the 0 frees the key's place; its scan code still comes next.
    EXPECT_TRUE(b.Push(KeyCodes::Plain('w')));
    EXPECT_FALSE(b.Empty());
    EXPECT_EQ(b.Pop(), 72);
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(b.Pop(), 0);
        EXPECT_EQ(b.Pop(), 72);
    }
    EXPECT_EQ(b.Pop(), 'w');
    EXPECT_TRUE(b.Empty());
    EXPECT_TRUE(b.Push(KeyCodes{}));  // a key with no code takes no place
    EXPECT_TRUE(b.Empty());
}

}  // namespace
}  // namespace spaceduel
