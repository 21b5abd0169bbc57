#pragma once
// What the duel shows a player, and the sums a pilot makes from it: where a
// ship is (a cloaked one where it was last seen), which way it flies, how
// much of a laser shot would land, how soon a projectile arrives.

#include <cstdint>

#include "core/duel_rules.h"
#include "core/game_data.h"

namespace spaceduel {

// A ship as the arena shows it. A cloaked ship is not drawn: it stays where
// and as it was last seen.
class ShipWatch {
public:
    // A look at `ship` at duel poll `poll`.
    void Look(const Ship& ship, int64_t poll);
    void Forget() { seen_ = false, turnRate_ = 0; }
    bool Seen() const { return seen_; }
    bool Visible() const { return visible_; }
    double X() const { return x_; }
    double Y() const { return y_; }
    int Heading() const { return heading_; }
    int Speed() const { return visible_ ? speed_ : 0; }
    // Degrees a tick it has been turning lately; positive is left.
    double TurnRate() const { return visible_ ? turnRate_ : 0; }

private:
    bool seen_ = false;
    bool visible_ = false;
    double x_ = 0, y_ = 0;
    int heading_ = 0, speed_ = 0;
    int64_t poll_ = 0;
    double turnRate_ = 0;
};

struct Point {
    double x;
    double y;
};

// Where a ship flying `speed` pixels a tick along `heading` from (x, y),
// turning `turnRate` degrees a tick, is after `ticks` ticks, wrapped into
// the arena as the ship would be.
Point AheadOf(double x, double y, int heading, int speed, int ticks, double turnRate = 0);

// The heading, in whole degrees 0..359, that points from `from` at `to`.
int HeadingTowards(Point from, Point to);

// The turn from heading `from` to heading `to`, -179..180 degrees; positive
// is a left turn (the heading grows).
int TurnBetween(int from, int to);

double DistanceBetween(Point a, Point b);

// The share, 0..1, of a laser shot's samples from `ship`'s `mount` with the
// ship at `heading` that would land within the hit circle of a target
// centred on `target`.
double LaserHitShare(const Ship& ship, WeaponMount mount, int heading, Point target);

// The farthest a laser of `weaponRange` reaches from its mount and still
// hits: the last sample and the hit circle.
double LaserReach(int weaponRange);

// The ticks a homing projectile at (px, py) moving `step` pixels a tick
// needs to come within hitting distance of `target`.
int TicksToHit(int px, int py, int step, Point target);

}  // namespace spaceduel
