#include "render/polar_point.h"

#include "core/game_maths.h"

namespace spaceduel {

Pixel PolarPoint(double x, double y, int heading, int angle, double r) {
    const double theta = DegreesToRadians(heading + angle);
    return {Round(x + r * Cos(theta)), Round(y - r * Sin(theta))};
}

}  // namespace spaceduel
