#include <gtest/gtest.h>

#include <vector>

#include "core/game_state.h"
#include "core/random.h"

namespace spaceduel {
namespace {

// seed = seed * 134775813 + 1, result = seed * n >> 32, worked out by hand
// from seed 0: the seeds run 1, 134775814, 3698175007, ...
struct SequenceCase {
    int n;
    std::vector<int> values;
    // The seed depends on the number of draws and not on n. For n = 100 five draws end at
    // 1172187917, and 1172187917 * 100 >> 32 is the last value, 27.
    uint32_t seedAfter;
};
const SequenceCase kSequences[] = {
    {100, {0, 3, 86, 20, 27}, 1172187917u},
    {65535, {0, 2056, 56428, 13276}, 870078620u},
    {3, {0, 0, 2, 0, 0, 2}, 2884733762u},
};

TEST(Random, SequenceFromSeedZero) {
    for (const SequenceCase& c : kSequences) {
        RandomGenerator r;
        EXPECT_EQ(r.seed, 0u);
        std::vector<int> got;
        for (size_t i = 0; i < c.values.size(); ++i) got.push_back(r.Next(c.n));
        EXPECT_EQ(got, c.values) << "n = " << c.n;
        EXPECT_EQ(r.seed, c.seedAfter) << "n = " << c.n;
    }
}

TEST(Random, TheGameDrawsFromItsOwnGeneratorFromSeedZero) {
    for (const SequenceCase& c : kSequences) {
        ResetGameData();
        EXPECT_EQ(game.random.seed, 0u);
        std::vector<int> got;
        for (size_t i = 0; i < c.values.size(); ++i) got.push_back(Random(c.n));
        EXPECT_EQ(got, c.values) << "n = " << c.n;
        EXPECT_EQ(game.random.seed, c.seedAfter) << "n = " << c.n;
    }
    // A copy follows the game's next draws without moving them on.
    RandomGenerator probe = game.random;
    const int next = probe.Next(1000);
    EXPECT_EQ(Random(1000), next);
    EXPECT_EQ(game.random.seed, probe.seed);
}

TEST(Random, NextIsZeroTellsTheSameDrawAsNext) {
    // Seeds on each side of where a draw of n turns from 0 to 1, and a run
    // of the sequence; n that divide 2^32 and n that do not.
    for (const int n : {1, 2, 3, 10, 400, 600, 65535}) {
        const uint32_t edge = static_cast<uint32_t>(((uint64_t{1} << 32) + n - 1) / n);
        std::vector<uint32_t> seeds;
        for (const uint32_t near : {edge, 0u, 0xFFFFFFFFu})
            for (uint32_t d = 0; d < 3; ++d) seeds.push_back(near - 1 + d);
        RandomGenerator walk;
        for (int i = 0; i < 2000; ++i) {
            walk.Next(n);
            seeds.push_back(walk.seed);
        }
        for (const uint32_t landing : seeds) {
            // It is the seed a draw lands on that decides: start from the one
            // before it, by the multiplier's inverse.
            const uint32_t start = (landing - 1u) * 0xD94FA8CDu;
            RandomGenerator plain{start}, told{start};
            EXPECT_EQ(told.NextIsZero(n), plain.Next(n) == 0) << "n " << n << ", lands on " << landing;
            EXPECT_EQ(told.seed, landing);
            EXPECT_EQ(plain.seed, landing);
        }
    }
}

TEST(Random, OneIsAlwaysZeroAndResultsStayBelowN) {
    RandomGenerator r;
    for (int i = 0; i < 1000; ++i) {
        // With n = 1 the product is the seed itself, below 2^32, so the shift leaves 0.
        EXPECT_EQ(r.Next(1), 0);
        const int v = r.Next(7);
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 7);
    }
}

}  // namespace
}  // namespace spaceduel
