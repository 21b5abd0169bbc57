#include "core/game_maths.h"

#include <cmath>
#include <numbers>

namespace spaceduel {

double DegreesToRadians(int degrees) { return static_cast<double>(degrees) * std::numbers::pi / 180.0; }

double Sin(double radians) { return std::sin(radians); }

double Cos(double radians) { return std::cos(radians); }

int Round(double value) { return static_cast<int>(std::round(value)); }

}  // namespace spaceduel
