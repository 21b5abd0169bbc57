#pragma once
// Points placed round a centre by an angle from a heading and a distance:
// ship shapes, weapon mounts, shots and launches all find their pixels so.

namespace spaceduel {

struct Pixel {
    int x;
    int y;
    bool operator==(const Pixel&) const = default;
};

// The pixel r away from (x, y) in direction heading + angle (whole degrees,
// 0 right, 90 up), each coordinate rounded halves away from zero. A negative
// r gives the point on the opposite side of the centre.
Pixel PolarPoint(double x, double y, int heading, int angle, double r);

}  // namespace spaceduel
