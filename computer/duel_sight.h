#pragma once
// What the duel shows a player, and the sums a pilot makes from it: where a
// ship is (a cloaked one where it was last seen), which way it flies, how
// much of a laser shot would land, how soon a projectile arrives.

#include <cstdint>

#include "core/duel_rules.h"
#include "core/game_data.h"

namespace spaceduel {

struct Point {
    double x;
    double y;
};

// A ship as the arena shows it to a person: its drawn pixel and heading,
// its speed as the pixels it moved between looks show it, and its mode only
// where the mode is drawn or heard. A cloaked ship is not drawn: it is
// reckoned on from where it was last seen along the course it then flew,
// until a drawn cue (a shot leaving its mount) places it again.
class ShipWatch {
public:
    // Where the duel starts a ship, known before anything is drawn, and the
    // poll its ticks are counted from.
    void StartAt(Point place, int heading, int64_t tickOrigin = 0);
    // A look at `ship` at duel poll `poll`.
    void Look(const Ship& ship, int64_t poll);
    // A shot was drawn leaving `ship` at duel poll `poll`: the ship was
    // there then, whether it showed or not.
    void ShotFrom(const Ship& ship, int64_t poll);
    // A laser shot `shooter` fired from `mount` at duel poll `poll` was seen
    // to land (the flash, the hull bar): the ship, shown or not, was on its line.
    void HitBy(const Ship& shooter, WeaponMount mount, int64_t poll);
    // A homing projectile of the watcher's own, steered at this ship's
    // centre, was drawn at `from` and then at `to`, `step` pixels a step:
    // each step closes the larger gap, so an unseen ship lies where the
    // last one heads.
    void HomedOn(Point from, Point to, int step);
    // That projectile, last drawn at `at` `ticks` ticks ago, was seen to
    // land (the flash, the hull bar) at duel poll `poll`: the ship, shown
    // or not, was within its hit circle of where the projectile went on to.
    void HomedHit(Point at, int step, double ticks, int64_t poll);
    // The ship's shield key was read at duel poll `poll`: a shield that
    // shows at the next look went up then.
    void ShieldKeyAt(int64_t poll) { shieldKey_ = poll; }
    void Forget() { *this = ShipWatch{}; }
    bool Seen() const { return seen_; }
    bool Visible() const { return visible_; }
    // Where it is reckoned to be now, drawn or not.
    double X() const { return x_; }
    double Y() const { return y_; }
    int Heading() const { return heading_; }
    // Pixels a tick, as its motion between looks showed; none for a ship unseen.
    double Speed() const { return visible_ ? speed_ : 0; }
    // Degrees a tick it has been turning lately; positive is left.
    double TurnRate() const { return visible_ ? turnRate_ : 0; }
    // Ticks since it was last drawn or placed by a cue.
    double TicksUnseen(int64_t poll) const;
    // The poll of the tick at which the shield it shows drops, counted from
    // when it was seen to go up (a shield renewed between looks shows as one
    // that lasts on); -1 for a ship that shows none.
    int64_t ShieldDropsAt(int64_t poll) const;

private:
    bool seen_ = false;
    bool visible_ = false;
    double x_ = 0, y_ = 0;          // the reckoned centre
    double seenX_ = 0, seenY_ = 0;  // the last drawn (or cued) pixel
    int heading_ = 0;
    double speed_ = 0;
    int64_t poll_ = 0;         // the last look
    int64_t placed_ = 0;       // the poll of the last drawn or cued place
    int64_t shieldSeen_ = -1;  // the poll its shield went up, as far as the looks tell
    int64_t shieldKey_ = -1;   // the poll its shield key was last read at
    int64_t tickOrigin_ = 0;
    double turnRate_ = 0;
};

// Where a ship flying `speed` pixels a tick along `heading` from (x, y),
// turning `turnRate` degrees a tick, is after `ticks` ticks, wrapped into
// the arena as the ship would be.
Point AheadOf(double x, double y, int heading, double speed, int ticks, double turnRate = 0);

// The copy of `to`, across the arena's wrap, nearest `from`: where to head
// for to reach `to` soonest.
Point NearestImage(Point from, Point to);

// The distance from `a` to `b` the short way, across the wrap where shorter.
double WrappedDistance(Point a, Point b);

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
