#include "computer/duel_sight.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/duel_pace.h"
#include "core/duel_rules.h"
#include "core/game_maths.h"
#include "render/polar_point.h"

namespace spaceduel {

namespace {

// The nearest a laser sample lands ahead of its mount.
constexpr double kFirstSample = kLaserFirstSample;

}  // namespace

void ShipWatch::Look(const Ship& ship, int64_t poll) {
    visible_ = ship.mode != ModeCloaked;
    if (!visible_) return;
    const double ticks = double(poll - poll_) / kPollsPerTick;
    if (seen_ && ticks > 0.5) {
        // Smoothed, so that one turn press reads as a turning course.
        const double rate = TurnBetween(heading_, ship.heading) / ticks;
        turnRate_ = 0.6 * turnRate_ + 0.4 * std::clamp(rate, -30.0, 30.0);
    }
    poll_ = poll;
    seen_ = true;
    x_ = ship.exactX;
    y_ = ship.exactY;
    heading_ = ship.heading;
    speed_ = ship.speed;
}

Point AheadOf(double x, double y, int heading, int speed, int ticks, double turnRate) {
    double h = heading;
    for (int t = 0; t < ticks && speed != 0; ++t) {
        h += turnRate;
        const int whole = static_cast<int>(std::lround(h));
        x += speed * CosOfDegrees(whole);
        y -= speed * SinOfDegrees(whole);
        WrapIntoArena(x, y);
    }
    return {x, y};
}

int HeadingTowards(Point from, Point to) {
    const double degrees = std::atan2(from.y - to.y, to.x - from.x) * 180.0 / std::numbers::pi;
    int h = static_cast<int>(std::lround(degrees));
    if (h < 0) h += 360;
    return h % 360;
}

int TurnBetween(int from, int to) {
    int d = (to - from) % 360;
    if (d <= -180) d += 360;
    if (d > 180) d -= 360;
    return d;
}

double DistanceBetween(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

double LaserReach(int weaponRange) { return kFirstSample - 1 + weaponRange + kHitRadius; }

double LaserHitShare(const Ship& ship, WeaponMount mount, int heading, Point target) {
    if (ship.weaponRange <= 0) return 0;
    const int side = MountSideAngle(ship.shipClass);
    const Pixel m = PolarPoint(ship.x, ship.y, heading, mount == MountRight ? -side : side, kMountDistance);
    const double cx = CosOfDegrees(heading), sy = SinOfDegrees(heading);
    const double dx = target.x - m.x, dy = m.y - target.y;  // y grows downwards on the screen
    const double along = dx * cx + dy * sy;
    const double across = std::fabs(dy * cx - dx * sy);
    if (across > kHitRadius) return 0;
    const double half = std::sqrt(kHitRadius * kHitRadius - across * across);
    const double lo = std::max(along - half, kFirstSample);
    const double hi = std::min(along + half, kFirstSample - 1 + ship.weaponRange);
    return hi > lo ? (hi - lo) / ship.weaponRange : 0;
}

int TicksToHit(int px, int py, int step, Point target) {
    const double gap = std::fabs(px - target.x) + std::fabs(py - target.y) - kHitRadius;
    return gap <= 0 ? 0 : static_cast<int>(std::ceil(gap / step));
}

}  // namespace spaceduel
