#include "computer/computer_pilot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>

#include "computer/hangar_choices.h"
#include "core/duel_pace.h"
#include "core/duel_rules.h"
#include "core/game_maths.h"
#include "core/game_state.h"

namespace spaceduel {

namespace {

// A duel that has gone on this long is fought at close range.
constexpr int64_t kPatientPolls = 25 * kDuelPollsPerSecond;
// The longest it waits for an opponent to spend its energy.
constexpr int64_t kBaitPolls = 8 * kDuelPollsPerSecond;
// How long the gun may bear from where the ship is with no shot fired
// before it goes to a firing spot after all.
constexpr int64_t kBearingPolls = 5 * kDuelPollsPerSecond;
// How nearly along the gun's line (the cosine of the angle) a target must
// move to be taken as going to or from the gun.
constexpr double kAlongTheLine = 0.7;
// How long a cloaked ship's shot places it well enough to fire back at.
constexpr double kFreshCueTicks = 8;
// How long after a turn a single step back is held: about a second.
constexpr int kSteadyTicks = 30;
// The least share of a shot worth firing when the energy would be lost anyway.
constexpr double kFullShare = 0.04;
// The width of the hit circle: the stretch of a laser's samples that can land.
constexpr double kHitWidth = 2 * kHitRadius;
// How near the arena's edge a firing spot may lie.
constexpr double kEdgeMargin = 5;

bool Holds(const Ship& ship, int16 kind) { return ship.rightWeapon == kind || ship.leftWeapon == kind; }
Action FireAct(WeaponMount mount) { return mount == MountRight ? Action::RightWeapon : Action::LeftWeapon; }
// The mount holding `kind`, the right one first; none when neither does.
std::optional<WeaponMount> MountHolding(const Ship& ship, int16 kind) {
    if (ship.rightWeapon == kind) return MountRight;
    if (ship.leftWeapon == kind) return MountLeft;
    return std::nullopt;
}
constexpr WeaponMount kMounts[] = {MountRight, MountLeft};

// The laser range the opponent fights with, 0 when it has no laser.
int LaserRangeOf(const Ship& ship) { return Holds(ship, WeaponLaser) ? ship.weaponRange : 0; }

Plan Turn(int turn, int turningSpeed, int most) {
    const int steps = std::clamp((std::abs(turn) + turningSpeed / 2) / std::max(turningSpeed, 1), 1, most);
    return {turn > 0 ? Action::TurnLeft : Action::TurnRight, steps};
}

}  // namespace

ComputerPilot::Skill ComputerPilot::SkillOf(Level level) {
    switch (level) {
        case Level::Easy: return {true, false, false, false, 0.0, 20, false};
        case Level::Normal: return {true, true, true, true, 0.1, 0, false};
        case Level::Hard: return {true, true, true, true, 0.14, 0, true};
    }
    return {true, true, false, true, 0.1, 0, false};
}

ComputerPilot::ComputerPilot(int player, Level level, uint32_t seed)
    : Pilot(player, seed),
      skill_(SkillOf(level)),
      reflexes_(ReflexesOf(level)),
      hangar_({skill_.shops, skill_.closesIn}) {}

int ComputerPilot::ClassOfItsOwn() {
    // It chooses only when its ship was lost (or in the first round).
    hangar_.ShipLost();
    return hangar_.ClassToBuy(game.Purses[Player()].money, [this](int n) { return Draw(n); });
}

std::vector<int16> ComputerPilot::ShoppingList(const Ship& ship, int16 money) {
    return hangar_.ShoppingList(ship, Opponent(), money);
}

int ComputerPilot::ReactionTicks() const { return static_cast<int>(reflexes_.reactionPolls / kPollsPerTick); }
int ComputerPilot::GapTicks() const { return static_cast<int>(reflexes_.pressGapPolls / kPollsPerTick); }

// Where the pilot would stand, as a distance from the target: where its own
// shot lands most, less what the opponent's would, and never where its own
// misses altogether.
double ComputerPilot::Standoff(const Ship& me, const Ship& foe) const {
    const int mine = me.weaponRange;
    const int theirs = LaserRangeOf(foe);
    const double inside = LaserReach(mine) - kHitRadius - mine / 2.0;
    if (!skill_.keepsDistance || closeIn_ || mine <= 0) return inside;
    auto landed = [](double along, int range) {
        if (range <= 0) return 0.0;
        const double lo = std::max(along - kHitRadius, double(kLaserFirstSample));
        const double hi = std::min(along + kHitRadius, double(kLaserFirstSample - 1 + range));
        return hi > lo ? (hi - lo) / range : 0.0;
    };
    double best = inside, bestWorth = -1, nearest = inside;
    for (double d = 40; d <= LaserReach(mine); d += 2) {
        const double own = landed(d, mine);
        if (own < std::min(2 * skill_.leastShare, 0.8 * kHitWidth / mine)) continue;
        const double worth = own - 2 * landed(d, theirs);
        if (worth > bestWorth + 1e-9) nearest = d;
        if (worth >= bestWorth - 1e-9) best = d, bestWorth = std::max(worth, bestWorth);
    }
    // With nothing to fear from its laser, the middle of the best stretch
    // for a target that keeps still or moves to or from the gun: it stays
    // inside the stretch longest. One that crosses the gun's line is
    // fought from the far end, where the gun follows it with fewer turns.
    if (theirs <= 0) {
        const int bearing = HeadingTowards({me.exactX, me.exactY}, {foe.exactX, foe.exactY});
        const double along = std::abs(CosOfDegrees(TurnBetween(bearing, foeWatch_.Heading())));
        if (foeWatch_.Speed() < 1 || along >= kAlongTheLine) return (nearest + best) / 2;
    }
    return best;
}

// The standoff, brought nearer where the gun found no bearing there; never
// into the opponent's reach when its own reach is the longer.
double ComputerPilot::NearerStandoff(const Ship& me, const Ship& foe) const {
    const int theirs = LaserRangeOf(foe);
    // An opponent that reaches as far: first wait just out of its reach while
    // it spends its energy on shots that cannot land.
    // One that keeps its energy is not waited for long, and one already
    // within reach, or unseen, is fought where it is: backing off turns the
    // gun away from it.
    const bool spending = foe.energy < foe.maxEnergy || duelPolls_ < kBaitPolls / 2;
    const bool outside = apart_ > LaserReach(theirs) - 10 && foeWatch_.Visible();
    if (skill_.usesSpecials && theirs + 15 >= me.weaponRange && theirs > 0 && foe.energy > 30 && !closeIn_ &&
        duelPolls_ < kBaitPolls && spending && outside)
        return LaserReach(theirs) + 5;
    const double standoff = Standoff(me, foe);
    const double floor = theirs + 15 < me.weaponRange && !closeIn_ ? std::min(standoff, LaserReach(theirs) + 5) : 40.0;
    return std::max(standoff - nearer_, floor);
}

// A ship seen moving off along the line from the gun opens the range
// however slowly.
bool ComputerPilot::DrawsAway(Point meThen, Point target) const {
    if (!foeWatch_.Visible() || foeWatch_.Speed() < 0.5) return false;
    const int bearing = HeadingTowards(meThen, NearestImage(meThen, target));
    return CosOfDegrees(TurnBetween(bearing, foeWatch_.Heading())) >= kAlongTheLine;
}

// A ship drawing away is followed at its own speed once the standoff is
// near: overtaking it brings it inside the laser's first samples.
std::optional<Plan> ComputerPilot::FollowAtItsSpeed(const Ship& me, Point meThen, Point target, double standoff) const {
    if (!DrawsAway(meThen, target)) return std::nullopt;
    const int its = static_cast<int>(std::lround(foeWatch_.Speed()));
    const int gain = me.speed - its;
    if (gain <= 0) return std::nullopt;
    const double stopping = gain * (gain + 1) / 2.0 * GapTicks() + gain * ReactionTicks();
    if (DistanceBetween(meThen, target) - stopping >= standoff) return std::nullopt;
    return Plan{Action::Brake, gain};
}

std::optional<Plan> ComputerPilot::Dodge(const Ship& me, Point meThen) {
    const Ship& foe = foe_;
    int soonest = 1 << 20;
    int fromX = 0, fromY = 0;
    bool futon = false;
    if (foe.missileLife > 0) {
        soonest = TicksToHit(foe.missileX, foe.missileY, kMissileStep, meThen);
        fromX = foe.missileX, fromY = foe.missileY;
    }
    if (foe.futonLife > 0) {
        const int t = TicksToHit(foe.futonX, foe.futonY, kFutonStep, meThen);
        if (t < soonest) soonest = t, fromX = foe.futonX, fromY = foe.futonY, futon = true;
    }
    const int react = ReactionTicks();
    // A Star Fighter under a laser that reaches it shields as it would from a missile.
    const double apart = DistanceBetween(meThen, {foe.exactX, foe.exactY});
    // A cloaked one counts where its last shot showed it.
    const bool placed = foeWatch_.Visible() || foeWatch_.TicksUnseen(poll_) <= kFreshCueTicks;
    const bool underLaser = me.shipClass == ClassStarFighter && skill_.usesSpecials && foeFires_ && !closeIn_ &&
                            LaserRangeOf(foe) > 0 && placed && apart < LaserReach(LaserRangeOf(foe)) + 10;
    // So does one close by a launcher that can fire at any moment: a missile
    // launched from there lands before anybody could answer it.
    const bool pointBlank = me.shipClass == ClassStarFighter && skill_.usesSpecials && foeWatch_.Visible() &&
                            Holds(foe, WeaponLauncher) && foe.missileLife == -1 && foe.energy >= kLauncherEnergy &&
                            apart < kLaunchDistance + double(kMissileStep) * (react + 4);
    // A projectile homes along one axis at a time: a ship on a diagonal
    // away from it at a speed that gains on those steps leaves it behind
    // until its life runs out. Classes without a shield or a jump run so
    // from a futon's stun, and from a missile that would finish them while
    // their own gun is out of reach: running gives up the fight while it
    // lasts, and within reach the shots may finish the other first.
    const bool finishes = me.hull <= kProjectileDamage && apart > LaserReach(me.weaponRange);
    const bool runs = (me.shipClass == ClassBattler || me.shipClass == ClassSpider) && (futon || finishes);
    const int step = futon ? kFutonStep : kMissileStep;
    if (runs && soonest < (1 << 20) && me.mode != ModeStunned && me.engineSpeed * std::numbers::sqrt2 > step + 0.5) {
        const int away = HeadingTowards({double(fromX), double(fromY)}, meThen);
        const int diagonal = (45 + 90 * static_cast<int>(std::lround((away - 45) / 90.0)) + 360) % 360;
        const int turn = TurnBetween(me.heading, diagonal);
        if (std::abs(turn) * 2 > me.turningSpeed) return Turn(turn, me.turningSpeed, 3);
        if (me.speed < me.engineSpeed) return Plan{Action::Thrust, std::min<int>(2, me.engineSpeed - me.speed)};
        holding_ = true;
        return std::nullopt;
    }
    if (soonest > react + 2 * GapTicks() + 4 && !underLaser && !pointBlank) return std::nullopt;
    switch (me.shipClass) {
        case ClassStarFighter:
            // Disguised as one, a Voyager has no shield to raise.
            if (IsDisguised(me.mode)) return std::nullopt;
            // A shield lasts kShieldTicks; the next one goes up the tick it drops,
            // so no press may still be on its way then.
            if (me.mode == ModeShielded) {
                if (me.modeTimer <= react) return Plan{Action::Special2, 1, true};
                if (me.modeTimer < 2 * react) holding_ = true;
                shortBursts_ = true;
                return std::nullopt;
            }
            if (me.mode != ModeStunned && me.energy >= kPlasmaShieldEnergy) return Plan{Action::Special2};
            return std::nullopt;
        case ClassSpaceVoyager:
            if (me.energy >= kHyperSpaceJumpEnergy) return Plan{Action::Special1};
            return std::nullopt;
        case ClassBattler: {
            // A burst does not shake off a missile, and its energy is the
            // laser's; only a futon's stun is worth it, or a missile about
            // to land when the ship can run from it.
            if (me.mode == ModeStunned || me.energy < 40) return std::nullopt;
            if (!futon) {
                if (soonest > 2 || me.speed < 2) return std::nullopt;
                const double ahead =
                    (meThen.x - fromX) * CosOfDegrees(me.heading) - (meThen.y - fromY) * SinOfDegrees(me.heading);
                return Plan{ahead > 0 ? Action::Special1 : Action::Special2};
            }
            if (me.speed < 2) return Plan{Action::Thrust, 2};
            // Forward when the threat is behind, backwards when it is ahead.
            const double ahead =
                (meThen.x - fromX) * CosOfDegrees(me.heading) - (meThen.y - fromY) * SinOfDegrees(me.heading);
            return Plan{ahead > 0 ? Action::Special1 : Action::Special2};
        }
        default: {
            // The Spider outruns a futon's stun only with a start; a missile
            // (which crawls along one axis at a time) it outruns when it is
            // quick enough, else takes and fights on.
            if (me.mode == ModeStunned) return std::nullopt;
            if (!futon && me.engineSpeed <= kMissileStep + 1) return std::nullopt;
            const int away = HeadingTowards({double(fromX), double(fromY)}, meThen);
            const int turn = TurnBetween(me.heading, away);
            if (std::abs(turn) > 45) return Turn(turn, me.turningSpeed, 3);
            if (me.speed < me.engineSpeed) return Plan{Action::Thrust, 2};
            return std::nullopt;
        }
    }
}

std::optional<Plan> ComputerPilot::Attack(const Ship& me, const Ship& foe, Point meThen, Point target) {
    Ship then = me;
    then.exactX = meThen.x;
    then.exactY = meThen.y;
    then.x = static_cast<int16>(std::lround(meThen.x));
    then.y = static_cast<int16>(std::lround(meThen.y));
    const double distance = DistanceBetween(meThen, target);

    // Homing weapons first: they need no aim, and find a ship that is not drawn.
    {
        const std::optional<WeaponMount> futon = MountHolding(me, WeaponFuton);
        if (futon && me.futonLife == -1 && me.energy >= kFutonEnergy && distance < 350) return Plan{FireAct(*futon)};
        const std::optional<WeaponMount> launcher = MountHolding(me, WeaponLauncher);
        const int spare = skill_.usesSpecials && me.shipClass == ClassStarFighter ? kPlasmaShieldEnergy : 0;
        if (launcher && me.missileLife == -1 && me.energy >= kLauncherEnergy + spare && distance < 400)
            return Plan{FireAct(*launcher)};
    }

    // The laser: fire when enough of the shot lands, else turn to where most
    // of it would.
    double now = 0, best = 0;
    std::optional<WeaponMount> nowMount;
    int bestTurn = 0;
    for (WeaponMount mount : kMounts) {
        if (WeaponOn(me, mount) != WeaponLaser) continue;
        for (int k = -4; k <= 4; ++k) {
            const int heading = ((me.heading + k * me.turningSpeed) % 360 + 360) % 360;
            // After k turns the shot lands later: aim where the target is then.
            const int later = k == 0 ? 0 : ReactionTicks() + (std::abs(k) - 1) * GapTicks();
            const Point there = later == 0 ? target
                                           : AheadOf(target.x, target.y, foeWatch_.Heading(), foeWatch_.Speed(), later,
                                                     foeWatch_.TurnRate());
            const double share = LaserHitShare(then, mount, heading, there);
            if (k == 0 && share > now) now = share, nowMount = mount;
            if (share > best + 1e-9 || (share >= best - 1e-9 && share > 0 && std::abs(k) < std::abs(bestTurn)))
                best = share, bestTurn = k;
        }
    }
    const int reserve = skill_.usesSpecials && me.shipClass == ClassStarFighter ? kPlasmaShieldEnergy : 0;
    // About to run inside the distance it fights from: the brakes first.
    {
        const double standoff = NearerStandoff(me, foe);
        const double stopping = me.speed * (me.speed + 1) / 2.0 * GapTicks() + me.speed * ReactionTicks();
        const bool runner = foeWatch_.Speed() >= 1.5;
        // Not on its way out to a spot farther off: braking there leaves it
        // creeping away with its back to the other's gun.
        const bool closing = CosOfDegrees(TurnBetween(me.heading, HeadingTowards(meThen, target))) > 0;
        if (skill_.keepsDistance && me.speed > 0 && distance - stopping < standoff && distance >= 30 && !runner &&
            closing)
            return Plan{Action::Brake, me.speed};
        if (skill_.keepsDistance && runner && closing) {
            if (std::optional<Plan> follow = FollowAtItsSpeed(me, meThen, target, standoff)) return follow;
        }
    }

    // A long laser spreads its samples thin: it asks less of each shot.
    double least = std::min(skill_.leastShare, 0.5 * kHitWidth / std::max<int>(me.weaponRange, 1));
    // Energy near its cap is soon lost to the recharge: a thinner shot costs next to nothing then.
    // Against no laser, energy goes on little else.
    const bool plenty = me.energy + 3 * kLaserEnergy >= me.maxEnergy || (!Holds(foe, WeaponLaser) && me.energy >= 50);
    if (skill_.usesSpecials && plenty) least = std::min(least, kFullShare);
    // A shot at a ship that is not drawn is a guess, only with energy to
    // spare, unless a shot of its own has just shown where it is.
    const bool guess = !foeWatch_.Visible() && foeWatch_.TicksUnseen(poll_) > kFreshCueTicks;
    if (guess) least = std::max(least, 0.2);
    const bool affords = me.energy >= kLaserEnergy + reserve + (guess ? 3 * kLaserEnergy : 0);
    // A shield takes no harm: the shot waits for the tick it drops and is
    // pressed to land just after it, before the shield can go up again,
    // with a second close behind while the energy lasts.
    const int64_t drops = foeWatch_.ShieldDropsAt(poll_);
    const int64_t lands = poll_ + reflexes_.reactionPolls;
    if (nowMount && now > least && affords && drops >= 0 && lands > drops) {
        nearer_ = 0;
        return Plan{FireAct(*nowMount), me.energy >= 2 * kLaserEnergy + reserve ? 2 : 1, true};
    }
    if (nowMount && now > least && affords && drops < 0) {
        nearer_ = 0;
        return Plan{FireAct(*nowMount)};
    }
    const bool gunBears = best > least;
    // Within reach with no heading that bears (headings come in whole
    // turns): a little nearer, where they do.
    if (!gunBears && distance < LaserReach(me.weaponRange)) nearer_ = std::min(nearer_ + 5.0, 100.0);

    // Specials that pay.
    if (skill_.usesSpecials) {
        const double theirReach = LaserRangeOf(foe) > 0 ? LaserReach(LaserRangeOf(foe)) : 0;
        // The Spider goes in unseen: a gun cannot be laid on what is not drawn.
        if (me.shipClass == ClassSpider && me.mode == ModeNormal && theirReach > 0 && foeWatch_.Visible() &&
            me.energy > kDisappearEnergy + 3 * kLaserEnergy && me.energy + 2 * kLaserEnergy >= me.maxEnergy &&
            distance > LaserReach(me.weaponRange) && distance < theirReach + 120)
            return Plan{Action::Special1};
        // And fights unseen inside a laser's reach: a gun cannot follow it.
        if (me.shipClass == ClassSpider && me.mode == ModeNormal && theirReach > 0 && distance < theirReach &&
            me.energy > kDisappearEnergy + 2 * kLaserEnergy && foe.energy >= kLaserEnergy)
            return Plan{Action::Special1};
        // The Battler backs off a ship too close for its laser, nose still on it.
        if (me.shipClass == ClassBattler && distance < 30 && me.energy >= 2 * kLaserEnergy &&
            std::abs(TurnBetween(me.heading, HeadingTowards(meThen, target))) <= 60)
            return Plan{Action::Special2};
        // The Voyager outreaching a laser that has come within its reach of
        // it jumps away, to fight from out of reach as it comes on again.
        if (me.shipClass == ClassSpaceVoyager && me.mode == ModeNormal && theirReach > 0 &&
            LaserRangeOf(foe) + 15 < me.weaponRange && distance < theirReach - 10 && foeWatch_.Visible() &&
            me.energy >= kHyperSpaceJumpEnergy + 2 * kLaserEnergy)
            return Plan{Action::Special1};
        // Close under a shielded ship's laser as long as its own, the
        // Voyager trades shots it cannot land for ones that do: it jumps
        // away and comes on again from the distance it fights from.
        if (me.shipClass == ClassSpaceVoyager && me.mode == ModeNormal && theirReach > 0 &&
            LaserRangeOf(foe) + 15 >= me.weaponRange && distance < theirReach - 70 && foeWatch_.Visible() &&
            foeWatch_.ShieldDropsAt(poll_) >= 0 && me.energy >= kHyperSpaceJumpEnergy + 2 * kLaserEnergy)
            return Plan{Action::Special1};
        // Energy the recharge would lose buys the Voyager a borrowed shape,
        // out of reach and where its jump is not wanted.
        if (me.shipClass == ClassSpaceVoyager && me.mode == ModeNormal && me.energy >= me.maxEnergy &&
            !Holds(foe, WeaponLauncher) && !Holds(foe, WeaponFuton) && distance > theirReach + 60 &&
            duelPolls_ > 3 * kDuelPollsPerSecond)
            return Plan{Action::Special2};
        // Regeneration mends about a point of hull in ten ticks for the
        // energy of six shots: only where no shot of its own can land soon.
        const double ownReach = LaserReach(me.weaponRange);
        if (me.shipClass == ClassSpider && me.mode == ModeNormal && me.hull * 10 < me.maxHull * 6 &&
            me.energy > kRegenerationEnergy + kLaserEnergy && distance > std::max(theirReach, ownReach) + 30)
            return Plan{Action::Special2};
        // The Battler closes in bursts, while its energy is at the cap, on a
        // launcher or a laser that outreaches its own: every tick sooner at
        // its gun is a missile or a shot fewer.
        const bool outreached = Holds(foe, WeaponLauncher) || LaserRangeOf(foe) > me.weaponRange + 15;
        if (me.shipClass == ClassBattler && me.mode == ModeNormal && outreached && me.speed >= 3 &&
            me.energy + kLaserEnergy >= me.maxEnergy &&
            std::abs(TurnBetween(me.heading, HeadingTowards(meThen, target))) <= 10 &&
            distance - 10 * me.speed > NearerStandoff(me, foe) + 60)
            return Plan{Action::Special1};
        // Missiles take a fixed bite: a few points of hull mended early may
        // outlast one more of them, and energy at its cap is free.
        if (me.shipClass == ClassSpider && me.mode == ModeNormal && me.hull < me.maxHull &&
            Holds(foe, WeaponLauncher) && me.energy + 3 * kLaserEnergy >= me.maxEnergy &&
            me.energy > kRegenerationEnergy + kLaserEnergy && !gunBears)
            return Plan{Action::Special2};
        // Under the opponent's gun with energy to spare: the shield.
        if (me.shipClass == ClassStarFighter && me.mode == ModeNormal &&
            me.energy >= kPlasmaShieldEnergy + 2 * kLaserEnergy && foe.energy >= kLaserEnergy && foeWatch_.Visible() &&
            theirReach > 0) {
            const double share = std::max(LaserHitShare(foe, MountRight, foe.heading, meThen),
                                          LaserHitShare(foe, MountLeft, foe.heading, meThen));
            if (share > 0.08) return Plan{Action::Special2};
        }
    }

    const double standoff = NearerStandoff(me, foe);
    const double stopping = me.speed * (me.speed + 1) / 2.0 * GapTicks() + me.speed * ReactionTicks();
    const int aim = (HeadingTowards(meThen, target) + slop_ + 360) % 360;
    // Long runs of turns hold up the answer to a launch.
    // Only the shield and the jump answer a missile.
    const bool answers =
        ((me.shipClass == ClassStarFighter || me.shipClass == ClassSpaceVoyager) && Holds(foe, WeaponLauncher)) ||
        Holds(foe, WeaponFuton);
    const int mostTurns = shortBursts_ ? 1 : answers ? 2 : 4;
    // Too close for the laser's first samples: away, and round again.
    if (distance < 30) {
        const int turnAway = TurnBetween(me.heading, (aim + 180) % 360);
        if (std::abs(turnAway) <= 45) return me.speed < 2 ? std::optional<Plan>(Plan{Action::Thrust}) : std::nullopt;
        return Turn(turnAway, me.turningSpeed, 4);
    }
    // A target that keeps still is fought from a firing spot, unless a turn
    // or two already lays the gun on it from here: a walk to the spot is
    // time under its gun. A shielded target is waited for so; any other
    // only while the gun keeps finding it.
    const bool shielded = foeWatch_.ShieldDropsAt(poll_) >= 0;
    const bool bearsHere =
        gunBears && std::abs(bestTurn) <= 2 && (shielded || poll_ - lastFired_ < kBearingPolls);
    // Well inside the other's reach a walk out is a turned back under its
    // gun: the fight is from here.
    const bool underItsGun =
        LaserRangeOf(foe) > 0 && distance < LaserReach(LaserRangeOf(foe)) - 10 && distance < standoff - 20;
    if (skill_.keepsDistance && slop_ == 0 && foeWatch_.Speed() < 0.5 && !bearsHere && !underItsGun)
        return ToFiringSpot(me, meThen, target, standoff, stopping, mostTurns);
    // A moving one that comes on is waited for where it passes; one that
    // keeps away is cut off where it will be, the short way round the wrap.
    const double away = WrappedDistance(meThen, target);
    const Point fleeing = AheadOf(target.x, target.y, foeWatch_.Heading(), foeWatch_.Speed(), 2);
    const bool comesOn = WrappedDistance(meThen, fleeing) < away - 0.5 * foeWatch_.Speed();
    const bool waits = foeWatch_.Speed() >= 2 && comesOn && distance < LaserReach(me.weaponRange) + 80;
    const int lead = std::clamp(static_cast<int>(away / std::max<int>(me.engineSpeed, 1)), 0, 45);
    const Point cutOff = NearestImage(
        meThen, AheadOf(target.x, target.y, foeWatch_.Heading(), foeWatch_.Speed(), lead, foeWatch_.TurnRate()));

    // Plainer: the nose on the target, in to the standoff, stop.
    int turn = TurnBetween(me.heading, aim);
    if (gunBears && slop_ == 0) turn = bestTurn * me.turningSpeed;
    const bool aimed = std::abs(turn) * 2 <= me.turningSpeed;
    // Its laser does not reach across the wrap: in until the real distance
    // is the standoff, the short way.
    if (!waits && distance > standoff + 15 + stopping) {
        // A gun that bears within a turn or two on the way in is laid on,
        // not flown past: a ship drawing away may never be nearer.
        if (gunBears && bestTurn != 0 && std::abs(bestTurn) <= 2 && affords)
            return Turn(bestTurn * me.turningSpeed, me.turningSpeed, mostTurns);
        const double toGo = std::max(away, distance - (standoff + 60));
        int cruise = std::clamp(1 + static_cast<int>((toGo - standoff - 40) / 50), 1, static_cast<int>(me.engineSpeed));
        // Nothing to fear on the way in to a ship with no laser: flat out.
        if (!Holds(foe, WeaponLaser)) cruise = me.engineSpeed;
        // A runner is outrun, not followed.
        if (foeWatch_.Speed() >= 1 && !comesOn)
            cruise = std::min<int>(me.engineSpeed, std::max(cruise, static_cast<int>(foeWatch_.Speed()) + 2));
        const int chaseTurn = TurnBetween(me.heading, (HeadingTowards(meThen, cutOff) + slop_ + 360) % 360);
        if (std::abs(chaseTurn) <= 30 && me.speed < cruise) return Plan{Action::Thrust};
        if (me.speed > cruise) return Plan{Action::Brake, me.speed - cruise};
        if (std::abs(chaseTurn) * 2 > me.turningSpeed) return Turn(chaseTurn, me.turningSpeed, mostTurns);
        return std::nullopt;
    }
    // The Battler outreaching an opponent that comes into its own reach
    // backs off, nose still on it, to where only its own gun lands.
    const int theirs = LaserRangeOf(foe);
    if (me.shipClass == ClassBattler && skill_.usesSpecials && !closeIn_ && theirs > 0 &&
        theirs + 15 < me.weaponRange && distance < LaserReach(theirs) - 5 && comesOn && me.energy >= 3 * kLaserEnergy &&
        std::abs(turn) <= 45 && !(nowMount && now > least))
        return Plan{Action::Special2};
    if (me.speed > 0) return Plan{Action::Brake, me.speed};
    if (!aimed) return Turn(turn, me.turningSpeed, mostTurns);
    return std::nullopt;
}

// Headings come in whole turns, so the gun bears only along a few lines
// through the target: the pilot picks the line whose firing spot (the
// standoff short of the target) it reaches soonest, flies there, stops and
// turns onto the line.
std::optional<Plan> ComputerPilot::ToFiringSpot(const Ship& me, Point meThen, Point target, double standoff,
                                                double stopping, int mostTurns) {
    const int step = std::max<int>(me.turningSpeed, 1);
    const Ship& foe = foe_;
    // Within the opponent's reach a spot its own headings cannot bring its
    // gun onto is worth a detour.
    const bool inTheirReach =
        LaserRangeOf(foe) > 0 && LaserReach(LaserRangeOf(foe)) + 10 > standoff && foeWatch_.Visible();
    auto exposure = [&](Point p) {
        if (!inTheirReach) return 0.0;
        const int bearing = HeadingTowards({foe.exactX, foe.exactY}, p);
        const int foeStep = std::max<int>(foe.turningSpeed, 1);
        const int turnsToBear = TurnBetween(foe.heading, bearing) / foeStep;
        double worst = 0;
        for (int k = turnsToBear - 2; k <= turnsToBear + 2; ++k) {
            const int heading = ((foe.heading + k * foeStep) % 360 + 360) % 360;
            for (WeaponMount mount : kMounts)
                if (WeaponOn(foe, mount) == WeaponLaser) worst = std::max(worst, LaserHitShare(foe, mount, heading, p));
        }
        return worst;
    };
    double bestCost = 1e18;
    Point spot = meThen;
    int line = me.heading;
    for (int k = -180 / step; k <= 180 / step; ++k) {
        const int heading = ((me.heading + k * step) % 360 + 360) % 360;
        const Point p{target.x - standoff * CosOfDegrees(heading), target.y + standoff * SinOfDegrees(heading)};
        if (p.x < kArenaLeft + kEdgeMargin || p.x > kArenaRight - kEdgeMargin || p.y < kArenaTop + kEdgeMargin ||
            p.y > kArenaBottom - kEdgeMargin)
            continue;
        const double distance = WrappedDistance(meThen, p);
        if (distance >= bestCost) continue;
        const double cost = distance + 400 * exposure(p);
        if (cost < bestCost) bestCost = cost, spot = p, line = heading;
    }
    const double toSpot = WrappedDistance(meThen, spot);
    if (toSpot > 8) {
        if (me.speed > 0 && toSpot - stopping < 4) return Plan{Action::Brake, me.speed};
        const int turn = TurnBetween(me.heading, HeadingTowards(meThen, NearestImage(meThen, spot)));
        if (std::abs(turn) * 2 > step) {
            if (me.speed > 1 && std::abs(turn) > 45) return Plan{Action::Brake, me.speed - 1};
            return Turn(turn, step, mostTurns);
        }
        const int cruise = std::clamp(1 + static_cast<int>((toSpot - 20) / 50), 1, static_cast<int>(me.engineSpeed));
        if (me.speed < cruise) return Plan{Action::Thrust};
        if (me.speed > cruise) return Plan{Action::Brake, me.speed - cruise};
        return std::nullopt;
    }
    if (me.speed > 0) return Plan{Action::Brake, me.speed};
    const int turn = TurnBetween(me.heading, line);
    if (std::abs(turn) * 2 > step) return Turn(turn, step, mostTurns);
    return std::nullopt;
}

void ComputerPilot::DuelBegins(int64_t poll) {
    hangar_.DuelBegins(Own(), Opponent());
    begunRound_ = game.runStatus.round;
    begunAt_ = poll;
    NewDuelIfNew(poll + 1);
}

void ComputerPilot::NewDuelIfNew(int64_t poll) {
    if (duelRound_ == game.runStatus.round) return;
    duelRound_ = game.runStatus.round;
    duelStart_ = begunRound_ == duelRound_ ? begunAt_ : poll - 1;
    // The duel starts both ships where the hangar leaves them.
    const BattleStart& start = kBattleStart[3 - Player()];
    foeWatch_.Forget();
    foeWatch_.StartAt({double(start.x), double(start.y)}, start.heading, duelStart_);
    nearer_ = 0;
    foeFires_ = false;
    foeEnergy_ = Opponent().energy;
    foeMissileLife_ = Opponent().missileLife == -1 ? -1 : 1;
    foeFutonLife_ = Opponent().futonLife > 0 ? 1 : -1;
    shieldPressed_ = -1;
    lastTurnAt_ = -1;
    lastFired_ = duelStart_;
    ownShot_.reset();
    ownMissile_.reset();
    ownFuton_.reset();
    foeHullSeen_ = Opponent().hull;
}

void ComputerPilot::Pressed(Action act, int64_t poll) {
    // Its own ship shows whether the press raised a shield.
    const Ship& me = Own();
    if (act == Action::RightWeapon || act == Action::LeftWeapon) {
        lastFired_ = poll;
        const WeaponMount mount = act == Action::RightWeapon ? MountRight : MountLeft;
        if (WeaponOn(me, mount) == WeaponLaser && me.energy >= kLaserEnergy && me.mode != ModeStunned)
            ownShot_ = OwnShot{me, mount, Opponent().hull, me.missileLife != -1 || me.futonLife > 0, poll};
    }
    if (act == Action::Special2 && me.shipClass == ClassStarFighter && me.mode != ModeShielded &&
        me.mode != ModeStunned && me.energy >= kPlasmaShieldEnergy)
        shieldPressed_ = poll;
}

void ComputerPilot::NoteOwnHit(int64_t poll) {
    if (!ownShot_ || poll <= ownShot_->poll) return;
    const OwnShot shot = *ownShot_;
    ownShot_.reset();
    // A missile or futon of its own gone since may have made the hit.
    const bool projectileOut = Own().missileLife != -1 || Own().futonLife > 0;
    if (Opponent().hull < shot.foeHull && !(shot.projectileOut && !projectileOut))
        foeWatch_.HitBy(shot.ship, shot.mount, poll);
}

void ComputerPilot::NoteOwnProjectiles(int64_t poll) {
    const Ship& own = Own();
    const bool hullFell = Opponent().hull <= foeHullSeen_ - kProjectileDamage;
    auto follow = [&](std::optional<Homing>& last, bool drawn, int16 x, int16 y, int16 life, int step) {
        const Point at{double(x), double(y)};
        if (drawn) {
            if (last) foeWatch_.HomedOn(last->at, at, step);
            last = Homing{at, life, poll};
            return;
        }
        if (!last) return;
        // Gone before its life ran out, with the hull bar a projectile's bite lower: it hit.
        const double ticks = double(poll - last->poll) / kPollsPerTick;
        if (hullFell && ticks < last->life) foeWatch_.HomedHit(last->at, step, ticks, poll);
        last.reset();
    };
    // A projectile shows from its first step on.
    follow(ownMissile_, own.missileLife != -1 && own.missileLife < kProjectileLife, own.missileX, own.missileY,
           own.missileLife, kMissileStep);
    follow(ownFuton_, own.futonLife > 0 && own.futonLife < kProjectileLife, own.futonX, own.futonY, own.futonLife,
           kFutonStep);
    foeHullSeen_ = Opponent().hull;
}

void ComputerPilot::OpponentFires(WeaponMount mount, int64_t poll) {
    // The shot is drawn only when it can be fired; its start shows the ship.
    const Ship& foe = Opponent();
    const int16 kind = WeaponOn(foe, mount);
    const int16 price = kind == WeaponLaser ? kLaserEnergy : kind == WeaponLauncher ? kLauncherEnergy : kFutonEnergy;
    if (kind == WeaponNone || foe.energy < price || foe.mode == ModeStunned) return;
    hangar_.FoeFires(kind);
    NewDuelIfNew(poll);
    if (kind == WeaponLauncher && foe.missileLife != -1) return;
    if (kind == WeaponFuton && foe.futonLife > 0) return;
    foeWatch_.ShotFrom(foe, poll);
}

void ComputerPilot::OpponentSpecial(int which, int64_t poll) {
    hangar_.FoeSpecial(Opponent(), which);
    NewDuelIfNew(poll);
    if (which == 2) foeWatch_.ShieldKeyAt(poll);
}

Ship ComputerPilot::SeenSelf(int64_t poll) const {
    Ship me = Own();
    // Its own place is the drawn pixel; its shield's time is its own count.
    me.exactX = me.x;
    me.exactY = me.y;
    me.modeTimer = 0;
    if (me.mode == ModeShielded && shieldPressed_ >= 0) {
        const auto ticks = [this](int64_t p) { return (p - duelStart_) / kPollsPerTick; };
        me.modeTimer = static_cast<int16>(std::max<int64_t>(kShieldTicks - (ticks(poll) - ticks(shieldPressed_)), 1));
    } else if (me.mode == ModeShielded) {
        me.modeTimer = 1;  // raised when it does not know: soon to drop
    }
    return me;
}

Ship ComputerPilot::SeenFoe() const {
    Ship foe = Opponent();
    // What the arena draws: the place and heading seen (or reckoned), the
    // speed its motion showed; a stun and the time left in a mode are not drawn.
    foe.exactX = foeWatch_.X();
    foe.exactY = foeWatch_.Y();
    foe.x = static_cast<int16>(std::lround(foe.exactX));
    foe.y = static_cast<int16>(std::lround(foe.exactY));
    foe.heading = static_cast<int16>(foeWatch_.Heading());
    foe.speed = static_cast<int16>(std::lround(foeWatch_.Speed()));
    if (foe.mode == ModeStunned) foe.mode = ModeNormal;
    foe.modeTimer = 0;
    foe.missileLife = foe.missileLife == -1 ? -1 : kProjectileLife;
    foe.futonLife = foe.futonLife > 0 ? kProjectileLife : -1;
    return foe;
}

std::optional<Plan> ComputerPilot::Steady(std::optional<Plan> plan, int64_t poll) {
    if (!plan || (plan->act != Action::TurnLeft && plan->act != Action::TurnRight)) return plan;
    const bool reverses = lastTurnAt_ >= 0 && plan->act != lastTurn_;
    // A single step back soon after, onto a target that keeps still, is
    // the aim dithering between two headings: held.
    if (reverses && plan->times == 1 && poll - lastTurnAt_ < kSteadyTicks * int64_t{kPollsPerTick} &&
        foeWatch_.Speed() < 1)
        return std::nullopt;
    lastTurn_ = plan->act;
    lastTurnAt_ = poll;
    return plan;
}

std::optional<Plan> ComputerPilot::DuelAct(int64_t poll) {
    NewDuelIfNew(poll);
    foeWatch_.Look(Opponent(), poll);
    NoteOwnHit(poll);
    NoteOwnProjectiles(poll);
    poll_ = poll;
    me_ = SeenSelf(poll);
    foe_ = SeenFoe();
    const Ship& me = me_;
    const Ship& foe = foe_;
    // Energy that goes with no missile or futon launched went on the laser.
    const int missile = foe.missileLife == -1 ? -1 : 1, futon = foe.futonLife > 0 ? 1 : -1;
    if (foe.energy < foeEnergy_ && !(missile > foeMissileLife_) && !(futon > foeFutonLife_)) foeFires_ = true;
    foeEnergy_ = foe.energy, foeMissileLife_ = missile, foeFutonLife_ = futon;
    if (me.mode != ModeShielded) shieldPressed_ = -1;
    // A ship is down: any key ends the duel.
    if (me.hull <= 0 || foe.hull <= 0) return Plan{Action::Brake};

    const int react = ReactionTicks();
    const Point meThen = AheadOf(me.exactX, me.exactY, me.heading, me.speed, react);
    const Point target =
        AheadOf(foeWatch_.X(), foeWatch_.Y(), foeWatch_.Heading(), foeWatch_.Speed(), react + 1, foeWatch_.TurnRate());
    if (skill_.aimSlop > 0) slop_ = Draw(2 * skill_.aimSlop + 1) - skill_.aimSlop;
    apart_ = DistanceBetween(meThen, target);

    std::optional<Plan> plan;
    if (skill_.dodges) {
        holding_ = false;
        shortBursts_ = false;
        plan = Dodge(me, meThen);
        if (!plan && holding_) return std::nullopt;
    }
    duelPolls_ = poll - duelStart_;
    closeIn_ = duelPolls_ > kPatientPolls;
    if (!plan && me.mode == ModeStunned) {
        // Stunned, the Star Fighter can still spin: off a heading far from the target.
        const int off = std::abs(TurnBetween(me.heading, HeadingTowards(meThen, target)));
        if (skill_.usesSpecials && me.shipClass == ClassStarFighter && off > 100 &&
            me.energy >= kCircleManeuverEnergy + kPlasmaShieldEnergy)
            return Plan{Action::Special1};
        return std::nullopt;
    }
    if (!plan) {
        plan = Steady(Attack(me, foe, meThen, target), poll);
        if (plan && shortBursts_) plan->times = 1;
    }
    return plan;
}

void SeatComputers(ComputerPlatform& front, const ComputerOptions& options) {
    if (options.seats.one) front.Seat(std::make_unique<ComputerPilot>(1, options.level, options.seed));
    if (options.seats.two) front.Seat(std::make_unique<ComputerPilot>(2, options.level, options.seed));
}

}  // namespace spaceduel
