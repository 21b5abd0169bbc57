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

void ShipWatch::StartAt(Point place, int heading, int64_t tickOrigin) {
    tickOrigin_ = tickOrigin;
    seen_ = true;
    visible_ = false;
    x_ = seenX_ = place.x;
    y_ = seenY_ = place.y;
    heading_ = heading;
    speed_ = 0;
}

void ShipWatch::Look(const Ship& ship, int64_t poll) {
    const double ticks = double(poll - poll_) / kPollsPerTick;
    const bool wasVisible = visible_;
    visible_ = ship.mode != ModeCloaked;
    if (!visible_) {
        // Unseen, it is taken to fly on as it was last seen flying.
        if (seen_ && ticks > 0) {
            const Point on = AheadOf(x_, y_, heading_, speed_, static_cast<int>(std::lround(ticks)));
            x_ = on.x, y_ = on.y;
        }
        poll_ = poll;
        return;
    }
    const Point drawn{double(ship.x), double(ship.y)};
    // A shield shows in its colours.
    if (ship.mode != ModeShielded) {
        shieldSeen_ = -1;
    } else if (shieldSeen_ < 0) {
        // Its key since the last look raised it; else it went up unheard
        // since then.
        shieldSeen_ = shieldKey_ > poll_ ? shieldKey_ : poll;
    }
    if (seen_ && wasVisible && ticks > 0.5) {
        // Smoothed, so that one turn press reads as a turning course.
        const double rate = TurnBetween(heading_, ship.heading) / ticks;
        turnRate_ = 0.6 * turnRate_ + 0.4 * std::clamp(rate, -30.0, 30.0);
        const double moved = WrappedDistance({seenX_, seenY_}, drawn) / ticks;
        // A jump or a burst is no speed; pixels are rounded, so the last
        // looks are blended.
        if (moved <= 25) speed_ = ticks >= 2 ? moved : 0.5 * speed_ + 0.5 * moved;
        if (moved < 0.3) speed_ = 0;
    } else if (!wasVisible) {
        turnRate_ = 0;
    }
    poll_ = placed_ = poll;
    seen_ = true;
    x_ = seenX_ = drawn.x;
    y_ = seenY_ = drawn.y;
    heading_ = ship.heading;
}

void ShipWatch::ShotFrom(const Ship& ship, int64_t poll) {
    if (ship.mode != ModeCloaked) return;  // a drawn ship is seen anyway
    // Two shots not long apart tell how fast it goes between them.
    const double ticks = double(poll - placed_) / kPollsPerTick;
    const double moved = WrappedDistance({seenX_, seenY_}, {double(ship.x), double(ship.y)});
    speed_ = seen_ && ticks >= 1 && ticks < 60 && moved / ticks <= 25 ? moved / ticks : 0;
    seen_ = true;
    x_ = seenX_ = ship.x;
    y_ = seenY_ = ship.y;
    heading_ = ship.heading;
    placed_ = poll;
}

void ShipWatch::HitBy(const Ship& shooter, WeaponMount mount, int64_t poll) {
    if (visible_ || shooter.weaponRange <= 0) return;  // a drawn ship is seen anyway
    // It was within the hit circle of the stretch the shot's samples reach:
    // a reckoning that agrees stands; one that does not is wrong, and the
    // line is the likeliest place, where it comes nearest the reckoning.
    const int side = MountSideAngle(shooter.shipClass);
    const Pixel m =
        PolarPoint(shooter.x, shooter.y, shooter.heading, mount == MountRight ? -side : side, kMountDistance);
    const double cx = CosOfDegrees(shooter.heading), sy = SinOfDegrees(shooter.heading);
    const Point near = NearestImage({double(m.x), double(m.y)}, {x_, y_});
    const double along =
        std::clamp((near.x - m.x) * cx + (m.y - near.y) * sy, kFirstSample, kFirstSample - 1 + shooter.weaponRange);
    const Point onLine{m.x + along * cx, m.y - along * sy};
    if (DistanceBetween(onLine, near) > kHitRadius) {
        x_ = onLine.x, y_ = onLine.y;
        speed_ = 0;
    }
    seen_ = true;
    seenX_ = x_, seenY_ = y_;
    placed_ = poll;
}

void ShipWatch::HomedOn(Point from, Point to, int step) {
    if (visible_ || step <= 0) return;  // a drawn ship is seen anyway
    const double dx = to.x - from.x, dy = to.y - from.y;
    if (dx == 0 && dy == 0) return;
    const double sx = dx > 0 ? 1 : dx < 0 ? -1 : 0, sy = dy > 0 ? 1 : dy < 0 ? -1 : 0;
    double x = x_, y = y_;
    if (sy == 0 || sx == 0) {
        // Steps along one axis only: the ship lies in the quarter ahead of
        // where the last one began, no farther off that axis than along it.
        const double ax = sx, ay = sy;   // the step's direction
        const double bx = -ay, by = ax;  // and square to it
        const Point apex{to.x - ax * step, to.y - ay * step};
        const double a = (x - apex.x) * ax + (y - apex.y) * ay, b = (x - apex.x) * bx + (y - apex.y) * by;
        const double u = std::max(a + b, 0.0), v = std::max(a - b, 0.0);
        x = apex.x + (u + v) / 2 * ax + (u - v) / 2 * bx;
        y = apex.y + (u + v) / 2 * ay + (u - v) / 2 * by;
    } else {
        // Steps along both axes: it lies beyond the last step on each.
        if ((x - (to.x - sx * step)) * sx < 0) x = to.x - sx * step;
        if ((y - (to.y - sy * step)) * sy < 0) y = to.y - sy * step;
    }
    if (std::hypot(x - x_, y - y_) > 1) speed_ = 0;  // the course it was reckoned on is wrong
    x_ = x, y_ = y;
    seen_ = true;
}

void ShipWatch::HomedHit(Point at, int step, double ticks, int64_t poll) {
    if (visible_) return;
    const double within = kHitRadius + step * std::max(ticks, 1.0);
    const double off = std::hypot(x_ - at.x, y_ - at.y);
    if (off > within) {
        x_ = at.x + (x_ - at.x) * within / off;
        y_ = at.y + (y_ - at.y) * within / off;
        speed_ = 0;
    }
    seen_ = true;
    seenX_ = x_, seenY_ = y_;
    placed_ = poll;
}

double ShipWatch::TicksUnseen(int64_t poll) const { return double(poll - placed_) / kPollsPerTick; }

int64_t ShipWatch::ShieldDropsAt(int64_t poll) const {
    if (!visible_ || shieldSeen_ < 0) return -1;
    // The first tick after it went up counts the shield down first; a shield
    // raised at a tick's own poll is taken to be counted from the next.
    const int64_t firstTick = (shieldSeen_ - tickOrigin_) / kPollsPerTick + 1;
    int64_t drops = tickOrigin_ + (firstTick + kShieldTicks - 1) * kPollsPerTick;
    while (drops <= poll) drops += int64_t{kShieldTicks} * kPollsPerTick;
    return drops;
}

Point NearestImage(Point from, Point to) {
    constexpr double width = kArenaRight - kArenaLeft, height = kArenaBottom - kArenaTop;
    Point best = to;
    for (double dx : {-width, 0.0, width})
        for (double dy : {-height, 0.0, height}) {
            const Point p{to.x + dx, to.y + dy};
            if (DistanceBetween(from, p) < DistanceBetween(from, best)) best = p;
        }
    return best;
}

double WrappedDistance(Point a, Point b) { return DistanceBetween(a, NearestImage(a, b)); }

Point AheadOf(double x, double y, int heading, double speed, int ticks, double turnRate) {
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
    // The remainder can be most of a turn the wrong way: 350 to 10 gives -340, then 20. An exact
    // half turn comes out as 180, a left turn.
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
    // Adds the x and y gaps instead of taking the straight line: 60 across and 30 down at step 10
    // leave 70, so 7 ticks.
    const double gap = std::fabs(px - target.x) + std::fabs(py - target.y) - kHitRadius;
    return gap <= 0 ? 0 : static_cast<int>(std::ceil(gap / step));
}

}  // namespace spaceduel
