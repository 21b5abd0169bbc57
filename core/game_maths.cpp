/*
 * Converts whole degrees and rounds to pixels; sine and cosine share one index helper for their
 * tables.
 */
#include "core/game_maths.h"

#include <cmath>
#include <cstddef>
#include <numbers>

#include "core/degree_table.h"

namespace spaceduel {

double DegreesToRadians(int degrees) { return static_cast<double>(degrees) * std::numbers::pi / 180.0; }

int Round(double value) { return static_cast<int>(std::round(value)); }

namespace {

size_t TableIndex(int degrees) {
    if (degrees < kLowestTableDegree || degrees > kHighestTableDegree) {
        // The remainder keeps its sign, so -450 would give -90 and then 270; the tables must cover
        // 0 to 359.
        degrees %= 360;
        if (degrees < 0) degrees += 360;
    }
    return static_cast<size_t>(degrees - kLowestTableDegree);
}

}  // namespace

double SinOfDegrees(int degrees) { return kSinOfDegrees[TableIndex(degrees)]; }

double CosOfDegrees(int degrees) { return kCosOfDegrees[TableIndex(degrees)]; }

}  // namespace spaceduel
