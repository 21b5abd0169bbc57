#pragma once
// Times inside the platform's device models: nanoseconds on a monotonic
// clock whose origin does not matter. The models take the time as an
// argument, so tests drive them with a clock of their own.

#include <cstdint>

namespace spaceduel {

using Nanos = int64_t;

inline constexpr Nanos kNanosPerMs = 1'000'000;
inline constexpr Nanos kNanosPerSecond = 1'000'000'000;

}  // namespace spaceduel
