/*
 * Plays a duel by one fixed strategy, chosen when the pilot is made, which also settles the class
 * it wants, its shop list and its pace. At each look DuelAct brings its watch on the opponent up
 * to date, works out distance, bearing and threat, and lets the strategy's branch return at most
 * one plan. Within a branch the order of the tests is the order of urgency, as the first that
 * applies ends the look. Most branches end in the shared helpers FlyTo, which steers for a place,
 * and TurnAndFire, which aims and shoots. The watch and the weave and jink counters carry over
 * from look to look.
 */
#include "computer/fixed_pilots.h"

#include <algorithm>
#include <cstdlib>

#include "computer/computer_options.h"
#include "computer/shop_plan.h"
#include "core/duel_pace.h"
#include "core/duel_rules.h"
#include "core/game_state.h"

namespace spaceduel {

namespace {

// Indexed by the value of Strategy, so the names must stand in the enum's order, one for each
// strategy.
constexpr const char* kNames[] = {"duck",   "turn-and-fire", "fly-and-missiles", "cloak-and-close", "kiter", "runner",
                                  "dodger", "spammer",       "jinker",           "turtle",          "camper"};

// The sign follows TurnBetween, where a positive turn is to the left. Callers have ruled out a
// turn of zero.
Action TurnTowards(int turn) { return turn > 0 ? Action::TurnLeft : Action::TurnRight; }

// With a laser on both sides only the right one is ever chosen.
std::optional<WeaponMount> LaserMount(const Ship& ship) {
    if (ship.rightWeapon == WeaponLaser) return MountRight;
    if (ship.leftWeapon == WeaponLaser) return MountLeft;
    return std::nullopt;
}

std::optional<WeaponMount> LauncherMount(const Ship& ship) {
    if (ship.rightWeapon == WeaponLauncher) return MountRight;
    if (ship.leftWeapon == WeaponLauncher) return MountLeft;
    return std::nullopt;
}

Action Fire(WeaponMount mount) { return mount == MountRight ? Action::RightWeapon : Action::LeftWeapon; }

// The reach of the other's laser, as the shop showed it; none without one.
double ReachOf(const Ship& ship) { return LaserMount(ship) ? LaserReach(ship.weaponRange) : 0; }

}  // namespace

const char* StrategyName(Strategy strategy) { return kNames[static_cast<int>(strategy)]; }

// The match is exact, case included; an unknown name gives nullopt.
std::optional<Strategy> StrategyNamed(std::string_view name) {
    for (Strategy s : kStrategies)
        if (name == StrategyName(s)) return s;
    return std::nullopt;
}

// These three count on a particular special in DuelAct without checking the ship's class there, so
// a changed class here needs a changed branch there. The constructor tests the result for zero to
// tell whether a class is wanted.
int StrategyClass(Strategy strategy) {
    switch (strategy) {
        case Strategy::CloakAndClose: return ClassSpider;
        case Strategy::Kiter: return ClassSpaceVoyager;
        case Strategy::Turtle: return ClassStarFighter;
        default: return ClassNone;
    }
}

FixedPilot::FixedPilot(int player, Strategy strategy, uint32_t seed) : Pilot(player, seed), strategy_(strategy) {
    if (const int cls = StrategyClass(strategy)) WantClass(cls);
}

// A person's pace: about a quarter of a second to answer, never under a
// sixth, some seven presses a second at the most.
Reflexes FixedPilot::Pace() const {
    if (strategy_ == Strategy::SittingDuck || strategy_ == Strategy::TurnAndFire ||
        strategy_ == Strategy::FlyAndMissiles)
        return ReflexesOf(Level::Hard);
    // Written in ticks and scaled to polls, the unit the platform times looks and presses in.
    return {7 * int64_t{kPollsPerTick}, 4 * int64_t{kPollsPerTick}, 5 * int64_t{kPollsPerTick}};
}

std::vector<int16> FixedPilot::ShoppingList(const Ship& ship, int16 money) {
    const ShipClass& cls = game.ShipClasses[ship.shipClass];
    switch (strategy_) {
        case Strategy::FlyAndMissiles: return Purchases(ship, cls, money, {ItemRightLauncher, ItemLeftLauncher});
        case Strategy::Kiter:
            return Purchases(ship, cls, money, {ItemRightLauncher, ItemRecharge, ItemEngineSpeed, ItemEngineSpeed});
        case Strategy::Runner: return Purchases(ship, cls, money, {ItemEngineSpeed, ItemWeaponRange});
        case Strategy::Turtle: return Purchases(ship, cls, money, {ItemRecharge, ItemRecharge});
        case Strategy::CloakAndClose: return Purchases(ship, cls, money, {ItemRecharge, ItemMaxHull});
        default: return {};
    }
}

std::optional<Plan> FixedPilot::TurnAndFire(const Ship& me, Point here, Point there, double slack) {
    const int turn = TurnBetween(me.heading, HeadingTowards(here, there));
    // Turns only while the heading is off by more than half of turningSpeed. With a turningSpeed
    // of 15 an error of 8 degrees turns (16 > 15) and one of 7 counts as aimed (14), which keeps
    // it from swinging to and fro about the target.
    if (std::abs(turn) * 2 > me.turningSpeed) return Plan{TurnTowards(turn)};
    const std::optional<WeaponMount> laser = LaserMount(me);
    // LaserReach counts from the mount but this distance from the ship's centre; slack sets how
    // far beyond that reach it still shoots. Aimed but out of range, short of energy or without a
    // laser, it returns no plan.
    if (laser && me.energy >= kLaserEnergy && DistanceBetween(here, there) <= LaserReach(me.weaponRange) + slack)
        return Plan{Fire(*laser)};
    return std::nullopt;
}

std::optional<Plan> FixedPilot::FlyTo(const Ship& me, Point here, Point spot, int speed) {
    // Takes the short way, over the arena's edge if that is nearer. It never stops at the spot by
    // itself: the caller has to watch the distance and brake.
    const Point image = NearestImage(here, spot);
    const int turn = TurnBetween(me.heading, HeadingTowards(here, image));
    // Well off course it slows before turning, so that it does not fly far the wrong way. At speed
    // 1 it goes straight on to the turn.
    if (std::abs(turn) > 40 && me.speed > 1) return Plan{Action::Brake};
    if (std::abs(turn) * 2 > me.turningSpeed) return Plan{TurnTowards(turn)};
    // The cap at engineSpeed matters when the wished speed is higher: wishing 4 with an
    // engineSpeed of 3 it would otherwise ask for thrust at every look and never get past it.
    if (me.speed < std::min<int>(speed, me.engineSpeed)) return Plan{Action::Thrust};
    if (me.speed > speed) return Plan{Action::Brake};
    return std::nullopt;
}

std::optional<Plan> FixedPilot::DuelAct(int64_t poll) {
    if (strategy_ == Strategy::SittingDuck) return std::nullopt;
    // A new round starts the watch afresh at the opponent's starting place, so an opponent that
    // cloaks before the first look is still reckoned from somewhere sensible.
    if (duelRound_ != game.runStatus.round) {
        duelRound_ = game.runStatus.round;
        const BattleStart& start = kBattleStart[3 - Player()];
        foeWatch_.Forget();
        foeWatch_.StartAt({double(start.x), double(start.y)}, start.heading);
    }
    const Ship& me = Own();
    const Ship& foe = Opponent();
    foeWatch_.Look(foe, poll);
    if (me.hull <= 0 || foe.hull <= 0) return Plan{Action::Brake};
    if (me.mode == ModeStunned) return std::nullopt;
    const Point here{double(me.x), double(me.y)};
    // The watch's place, not the ship's own fields: a cloaked opponent is taken to be where its
    // last seen course leads.
    const Point there{foeWatch_.X(), foeWatch_.Y()};
    // Measured straight across the arena, without the wrap, unlike the way FlyTo chooses.
    const double apart = DistanceBetween(here, there);
    const double theirReach = ReachOf(foe);
    // A missile that is not out has a life of -1, while a futon counts only with a life above
    // zero.
    const bool missileComing = foe.missileLife != -1 || foe.futonLife > 0;
    int aim = HeadingTowards(here, there);

    switch (strategy_) {
        case Strategy::SittingDuck: return std::nullopt;
        case Strategy::TurnAndFire: return TurnAndFire(me, here, there);
        case Strategy::FlyAndMissiles: {
            // Full speed on a weaving course round the target, a missile
            // whenever the slot is free.
            if (me.missileLife == -1 && me.energy >= kLauncherEnergy)
                if (const std::optional<WeaponMount> m = LauncherMount(me)) return Plan{Fire(*m)};
            if (me.speed < me.engineSpeed) return Plan{Action::Thrust};
            if (Draw(20) == 0) weave_ = -weave_;
            // Adding 360 keeps the remainder from going negative: an aim of 10 with a weave of -60
            // gives 310.
            aim = (aim + weave_ + 360) % 360;
            const int turn = TurnBetween(me.heading, aim);
            if (std::abs(turn) * 2 > me.turningSpeed) return Plan{TurnTowards(turn)};
            return std::nullopt;
        }
        case Strategy::CloakAndClose: {
            // Unseen from out of reach, then in to about 115 px and fire.
            if (me.mode != ModeCloaked && me.energy > kDisappearEnergy + 20 && apart > 130)
                return Plan{Action::Special1};
            // The cloak is raised only beyond 130 px, just outside this 125, so it is not spent on
            // a fight already at close range.
            if (apart > 125) return FlyTo(me, here, there, 4);
            // One look orders as many brake presses as it has speed: at speed 3 the platform sends
            // three, a gap apart, without asking again in between.
            if (me.speed > 0) return Plan{Action::Brake, me.speed};
            return TurnAndFire(me, here, there);
        }
        case Strategy::Kiter: {
            // Out of the other's reach, a missile whenever one can fly.
            if (me.missileLife == -1 && me.energy >= kLauncherEnergy)
                if (const std::optional<WeaponMount> m = LauncherMount(me)) return Plan{Fire(*m)};
            // Only a missile within 45 px sets off the jump; a futon alone does not, as
            // missileLife must differ from -1.
            if (missileComing && me.energy >= kHyperSpaceJumpEnergy && foe.missileLife != -1 &&
                DistanceBetween(here, {double(foe.missileX), double(foe.missileY)}) < 45)
                return Plan{Action::Special1};
            // A reach of 150 keeps it 200 px off. A reach of 80, or no laser at all, falls back to
            // 160.
            const double keep = std::max(theirReach + 50, 160.0);
            if (apart < keep) {
                // The opponent's place mirrored through its own: from (100, 100) with the other at
                // (140, 100) it steers for (60, 100).
                const Point away{here.x + (here.x - there.x), here.y + (here.y - there.y)};
                return FlyTo(me, here, away, me.engineSpeed);
            }
            if (me.speed > 0) return Plan{Action::Brake};
            const int turn = TurnBetween(me.heading, aim);
            if (std::abs(turn) * 2 > me.turningSpeed) return Plan{TurnTowards(turn)};
            return std::nullopt;
        }
        case Strategy::Runner: {
            // Round the other just outside its reach, never still.
            const double ring = theirReach + 50;
            if (apart <= LaserReach(me.weaponRange) && Draw(3) == 0) {
                // A turn towards the target is thrown away, as it would pull the ship off its
                // ring. It therefore shoots only when its course happens to bear on the other.
                if (std::optional<Plan> shot = TurnAndFire(me, here, there, 0);
                    shot && shot->act != Action::TurnLeft && shot->act != Action::TurnRight)
                    return shot;
            }
            // The angle between its course and the bearing to the other: 120 leads outwards, 60
            // inwards and 90 round. For a reach of 100 the ring is 150, so it moves out at 140 px,
            // circles at 160 and comes in at 190.
            const int side = apart < ring ? 120 : apart > ring + 30 ? 60 : 90;
            // The division leaves only the sign of the weave, 1 or -1, and works only while weave_
            // is 60 or -60. An aim of 30, a weave of -60 and a side of 90 give 300.
            const int course = (aim + weave_ / 60 * side + 360) % 360;
            if (Draw(40) == 0) weave_ = -weave_;
            const int turn = TurnBetween(me.heading, course);
            if (std::abs(turn) * 2 > me.turningSpeed) return Plan{TurnTowards(turn)};
            if (me.speed < std::min<int>(4, me.engineSpeed)) return Plan{Action::Thrust};
            return std::nullopt;
        }
        case Strategy::Dodger: {
            // A missile answered by the class's special; shots by a sidestep.
            if (missileComing) {
                // A ship of another class, or one short of energy, falls through and goes on
                // fighting with the missile on its way.
                if (me.shipClass == ClassStarFighter && me.mode != ModeShielded && me.energy >= kPlasmaShieldEnergy)
                    return Plan{Action::Special2};
                if (me.shipClass == ClassSpaceVoyager && me.energy >= kHyperSpaceJumpEnergy && Draw(3) == 0)
                    return Plan{Action::Special1};
            }
            if (apart < theirReach + 10 && me.speed == 0 && Draw(4) == 0) return Plan{Action::Thrust, 2};
            if (me.speed > 0 && Draw(3) == 0) return Plan{Action::Brake, me.speed};
            return TurnAndFire(me, here, there);
        }
        case Strategy::Spammer: {
            // One draw serves both tests, so a look tries at most one special; when it is not
            // chosen or the energy is short, the look goes to closing in and firing.
            const int which = Draw(3);
            if (which == 0 && me.energy >= 45) return Plan{Action::Special1};
            if (which == 1 && me.energy >= 65) return Plan{Action::Special2};
            if (apart > LaserReach(me.weaponRange)) return FlyTo(me, here, there, 3);
            if (me.speed > 0) return Plan{Action::Brake, me.speed};
            return TurnAndFire(me, here, there);
        }
        case Strategy::Jinker: {
            // A jink is one burst of thrust followed by jink_ looks that only turn, all to the
            // same side. The count goes down before anything else is weighed, so neither a shot
            // nor a threat cuts it short.
            if (jink_ > 0) {
                --jink_;
                return Plan{weave_ > 0 ? Action::TurnLeft : Action::TurnRight, 1 + Draw(2)};
            }
            if (Draw(8) == 0) {
                jink_ = 1 + Draw(3);
                weave_ = Draw(2) == 0 ? 60 : -60;
                return Plan{Action::Thrust, 1 + Draw(3)};
            }
            if (me.speed > 2 && Draw(2) == 0) return Plan{Action::Brake};
            if (apart > LaserReach(me.weaponRange) + 40) return FlyTo(me, here, there, 3);
            return TurnAndFire(me, here, there);
        }
        case Strategy::Turtle: {
            // Without the test for a reach above zero, an opponent with no laser would still count
            // as a threat within 20 px.
            const bool threatened = missileComing || (theirReach > 0 && apart < theirReach + 20);
            if (threatened && me.mode != ModeShielded && me.energy >= kPlasmaShieldEnergy)
                return Plan{Action::Special2};
            // Closes to 10 px inside its own reach rather than to the very edge, where a small
            // move of the target would put it out of range again.
            if (apart > LaserReach(me.weaponRange) - 10) return FlyTo(me, here, there, 2);
            if (me.speed > 0) return Plan{Action::Brake, me.speed};
            return TurnAndFire(me, here, there);
        }
        case Strategy::Camper: {
            // The corner nearest its start, then never away from it.
            const Point corner{Player() == 1 ? kArenaRight - 30 : kArenaLeft + 30,
                               Player() == 1 ? kArenaBottom - 30 : kArenaTop + 30};
            // The 25 px of leeway let it drift a little while it brakes or turns without setting
            // off for the corner again.
            if (DistanceBetween(here, corner) > 25) return FlyTo(me, here, corner, 3);
            if (me.speed > 0) return Plan{Action::Brake, me.speed};
            return TurnAndFire(me, here, there);
        }
    }
    return std::nullopt;
}

}  // namespace spaceduel
