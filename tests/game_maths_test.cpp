#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "core/degree_table.h"
#include "core/game_maths.h"

namespace spaceduel {
namespace {

TEST(Maths, RoundsHalvesAwayFromZero) {
    const std::pair<double, int> cases[] = {
        {0.5, 1}, {-0.5, -1}, {1.5, 2}, {2.5, 3}, {-2.5, -3}, {2.4999, 2}, {-2.4999, -2}, {-0.2, 0}, {109.5, 110},
    };
    for (auto [v, want] : cases) EXPECT_EQ(Round(v), want) << v;
}

TEST(Maths, DegreesTurnIntoRadians) {
    EXPECT_DOUBLE_EQ(DegreesToRadians(180), 3.141592653589793);
    EXPECT_EQ(DegreesToRadians(90), 90.0 * 3.141592653589793 / 180.0);
}

// Where glibc's sine and cosine are correctly rounded the table is theirs to
// the bit; at nine angles glibc is one unit in the last place off, and there
// the table holds the true value, checked against the value worked out
// exactly. None of the nine is a multiple of 5 degrees between -160 and 520,
// the only angles a duel ever takes, so the window's runs are the runs they
// always were.
TEST(Maths, DegreeTableIsTheCorrectlyRoundedSineAndCosine) {
    struct Exact {
        int degrees;
        bool sine;  // else the cosine
        double value;
    };
    const Exact glibcOff[] = {
        {-681, false, 0x1.8de613515a323p-1}, {-580, true, 0x1.491b7523c1615p-1}, {-351, true, 0x1.4060b67a8537dp-3},
        {-297, true, 0x1.c83201d3d2c6dp-1},  {297, true, -0x1.c83201d3d2c6dp-1}, {351, true, -0x1.4060b67a8537dp-3},
        {580, true, -0x1.491b7523c1615p-1},  {681, false, 0x1.8de613515a323p-1}, {945, true, -0x1.6a09e667f3bb7p-1},
    };
    for (int d = kLowestTableDegree; d <= kHighestTableDegree; ++d) {
        double sine = std::sin(DegreesToRadians(d));
        double cosine = std::cos(DegreesToRadians(d));
        for (const Exact& e : glibcOff) {
            if (e.degrees == d) (e.sine ? sine : cosine) = e.value;
        }
        EXPECT_EQ(SinOfDegrees(d), sine) << d;
        EXPECT_EQ(CosOfDegrees(d), cosine) << d;
    }
}

// Known values: the quarter turns are the true sine and cosine of doubles
// a little off pi / 2 and 2 pi (their cosine and sine are the distance to
// the true angle); and whole turns beyond the table land in it.
TEST(Maths, DegreeTableEnds) {
    const std::pair<int, std::pair<double, double>> cases[] = {
        {0, {0.0, 1.0}},
        {90, {1.0, 0x1.1a62633145c07p-54}},
        {-90, {-1.0, 0x1.1a62633145c07p-54}},
        {360, {-0x1.1a62633145c07p-52, 1.0}},
    };
    for (const auto& [d, want] : cases) {
        EXPECT_EQ(SinOfDegrees(d), want.first) << d;
        EXPECT_EQ(CosOfDegrees(d), want.second) << d;
    }
    for (int d : {kHighestTableDegree + 1, kHighestTableDegree + 359, kLowestTableDegree - 1, 100000, -100000}) {
        const int within = ((d % 360) + 360) % 360;
        EXPECT_EQ(SinOfDegrees(d), SinOfDegrees(within)) << d;
        EXPECT_EQ(CosOfDegrees(d), CosOfDegrees(within)) << d;
    }
}

}  // namespace
}  // namespace spaceduel
