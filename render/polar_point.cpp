#include "render/polar_point.h"

#include "platform/platform.h"

namespace spaceduel {

Pixel PolarPoint(double x, double y, int heading, int angle, double r) {
    const double theta = Platform::DegreesToRadians(heading + angle);
    return {Platform::Round(x + r * Platform::Cos(theta)), Platform::Round(y - r * Platform::Sin(theta))};
}

}  // namespace spaceduel
