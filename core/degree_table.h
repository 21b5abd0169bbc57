#pragma once
// The sine and cosine of every whole degree the game turns through, as
// constants: the same numbers on every machine, whatever its maths library
// would give. Entry i is for i + kLowestTableDegree degrees, the double
// nearest the true sine (cosine) of the game's angle, the double
// DegreesToRadians gives. Made by tools/make_degree_table.py.

#include <array>

namespace spaceduel {

// Headings run 0..360 and turn up to a full turn past either end before
// they are brought back; the shapes' angles reach a full turn either way.
inline constexpr int kLowestTableDegree = -720;
inline constexpr int kHighestTableDegree = 1080;
inline constexpr int kDegreeTableSize = kHighestTableDegree - kLowestTableDegree + 1;

extern const std::array<double, kDegreeTableSize> kSinOfDegrees;
extern const std::array<double, kDegreeTableSize> kCosOfDegrees;

}  // namespace spaceduel
