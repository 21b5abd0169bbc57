#include <gtest/gtest.h>

#include "battle/battle_loop.h"
#include "duel_fixture.h"

namespace spaceduel {
namespace {

class BattleLoop : public DuelTest {};

TEST_F(BattleLoop, ReplayExampleDrawsStarThenLaser) {
    // The battle half of the replay example: the 0 of PgUp is read at poll
    // 5000, its 73 at poll 5001; the first tick came at poll 3000.
    pf.PushKeys({0, 73}, 5000);
    RunToEndOfScript();

    // The same draws on a generator of our own: the tick's star test, and
    // the three draws of a star if it came up, then the laser's sound and
    // its ten samples over weaponRange 100.
    HeadlessPlatform oracle;
    if (oracle.Random(10) == 0) {
        oracle.Random(600);
        oracle.Random(400);
        oracle.Random(2);
    }
    oracle.Random(3);
    for (int i = 0; i < 10; ++i) oracle.Random(100);
    EXPECT_EQ(pf.RandomSeed(), oracle.RandomSeed());
    EXPECT_EQ(pf.RandomSeed(), 256513635u);  // the replay example's end state
    EXPECT_EQ(pf.Polls(), 5001);
    EXPECT_EQ(lastKey, 73);
    EXPECT_EQ(one.energy, 90);  // the tick's recharge was capped at 100
    EXPECT_EQ(two.hull, 100);   // far out of reach
}

}  // namespace
}  // namespace spaceduel
