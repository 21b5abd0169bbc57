#pragma once
// How fast a duel runs. The duel has no clock of its own: it ticks once every
// 3000 polls of the keyboard, counted in thousands by two 16-bit counters.
// The window game holds the polls to 30 ticks a second: a ship at top speed
// (5 or 6 pixels a tick) then crosses the 600-pixel arena in about 3.5
// seconds and a futon's stun (50 ticks) lasts 1.7 seconds, quick enough for
// a fight and slow enough to steer, on every machine alike.

#include <cstdint>

namespace spaceduel {

inline constexpr int16_t kPollsPerThousand = 1000;
inline constexpr int16_t kThousandsPerTick = 3;
inline constexpr int kPollsPerTick = kPollsPerThousand * kThousandsPerTick;
inline constexpr int kTicksPerSecond = 30;
inline constexpr int64_t kDuelPollsPerSecond = int64_t{kPollsPerTick} * kTicksPerSecond;

}  // namespace spaceduel
