#pragma once
// The run's one random generator: a 32-bit seed that is 0 when the program
// starts and is never reseeded, so every run draws the same sequence. The
// game's own generator lives in the game state; a test may keep another one
// to follow the game's draws.

#include <cstdint>

namespace spaceduel {

struct RandomGenerator {
    uint32_t seed = 0;

    // A uniform whole number 0..n-1, for n from 1 to 65535.
    int Next(int n) {
        seed = seed * 134775813u + 1u;
        return static_cast<int>((static_cast<uint64_t>(seed) * static_cast<uint64_t>(n)) >> 32);
    }

    // The same draw as Next(n), told only whether it is 0: the new seed is
    // then below 2^32 / n, rounded up, and one comparison tells.
    bool NextIsZero(int n) {
        seed = seed * 134775813u + 1u;
        const uint64_t n64 = static_cast<uint64_t>(n);
        return seed < ((uint64_t{1} << 32) + n64 - 1) / n64;
    }
};

// The next draw of the game's generator.
int Random(int n);

}  // namespace spaceduel
