/*
 * Turns an angle and a distance into a pixel; subtracting the sine makes 90 degrees point up.
 */
#include "render/polar_point.h"

#include "core/game_maths.h"

namespace spaceduel {

Pixel PolarPoint(double x, double y, int heading, int angle, double r) {
    const int degrees = heading + angle;
    return {Round(x + r * CosOfDegrees(degrees)), Round(y - r * SinOfDegrees(degrees))};
}

}  // namespace spaceduel
