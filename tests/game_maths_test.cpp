#include <gtest/gtest.h>

#include <utility>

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
    EXPECT_NEAR(Sin(DegreesToRadians(90)), 1.0, 1e-15);
    EXPECT_NEAR(Cos(DegreesToRadians(180)), -1.0, 1e-15);
}

}  // namespace
}  // namespace spaceduel
