#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "battle/hits.h"
#include "battle/homing_projectiles.h"
#include "battle/ship_motion.h"
#include "battle/weapons_fire.h"
#include "computer/computer_pilot.h"
#include "computer/computer_platform.h"
#include "computer/fixed_pilots.h"
#include "computer/hangar_choices.h"
#include "computer/pilot.h"
#include "computer/shop_plan.h"
#include "core/duel_pace.h"
#include "core/game_maths.h"
#include "core/key_codes.h"
#include "core/shop_purchase.h"
#include "duel_fixture.h"
#include "hangar/upgrade_shop.h"
#include "match/match_loop.h"
#include "tools/run_outputs.h"
#include "tools/scripted_run.h"

namespace spaceduel {
namespace {

// Every code the game reads, as a key script line would give it.
struct StreamCopy : KeyListener {
    std::vector<ScriptedKey> keys;
    void KeyRead(int64_t poll, uint8_t code) override { keys.push_back({poll, code}); }
};

// Plays a match on the seated platform until the platform behind it stops
// the run (its keys or its polls used up).
void PlayMatchOn(ComputerPlatform& front) {
    PlatformInstall seated(front);
    try {
        RunMatch();
    } catch (const RunStopped&) {
    }
}

// The computer in player 2's seat, asked for its decision on a duel that
// the test has laid out.
class ComputerDuel : public DuelTest {
protected:
    ComputerDuel() {
        game.runStatus = {Phase::Battle, 1};
        Place(one, 300, 200, 90);
        Place(two, 200, 200, 0);  // player 2 faces player 1, 100 px away
    }
    std::optional<Plan> Decide(int16 shipClass = ClassStarFighter) {
        two.shipClass = shipClass;
        ComputerPilot pilot(2, Level::Hard, 0);
        return pilot.DuelAct(1);
    }
    // A cloaked Spider unseen straight ahead of the computer's Star Fighter,
    // within its reach.
    void CloakedSpiderAhead() {
        NewShip(1, ClassSpider);
        NewShip(2, ClassStarFighter);
        Place(two, 200, 200, 0);  // facing right
        one.mode = ModeCloaked;
        Place(one, 300, 200, 0);
    }
};

struct Situation {
    const char* name;
    void (*lay)(Ship& me, Ship& foe);
    std::optional<Action> expected;  // none: anything but firing
};

TEST_F(ComputerDuel, FiresOnlyWhenTheShotWouldLand) {
    const Situation situations[] = {
        {"straight ahead within range", [](Ship&, Ship&) {}, Action::RightWeapon},
        {"ahead with only a left laser",
         [](Ship& me, Ship&) {
             me.rightWeapon = WeaponNone;
             me.leftWeapon = WeaponLaser;
         },
         Action::LeftWeapon},
        {"ahead but out of reach", [](Ship&, Ship& foe) { Place(foe, 500, 200, 90); }, std::nullopt},
        {"within range but behind", [](Ship&, Ship& foe) { Place(foe, 100, 200, 90); }, std::nullopt},
        {"ahead with too little energy", [](Ship& me, Ship&) { me.energy = 9; }, std::nullopt},
        {"ahead but too close to hit", [](Ship&, Ship& foe) { Place(foe, 205, 200, 90); }, std::nullopt},
    };
    for (const Situation& s : situations) {
        SCOPED_TRACE(s.name);
        NewShip(2, ClassStarFighter);
        NewShip(1, ClassStarFighter);
        Place(one, 300, 200, 90);
        Place(two, 200, 200, 0);
        s.lay(two, one);
        const std::optional<Plan> plan = Decide();
        if (s.expected) {
            ASSERT_TRUE(plan);
            EXPECT_EQ(plan->act, *s.expected);
        } else if (plan) {
            EXPECT_NE(plan->act, Action::RightWeapon);
            EXPECT_NE(plan->act, Action::LeftWeapon);
        }
    }
}

TEST_F(ComputerDuel, MeetsAMissileOnACollisionCourseWithItsClassesAnswer) {
    const struct {
        int16 shipClass;
        Action answer;
    } classes[] = {{1, Action::Special2}, {2, Action::Special1}};
    for (const auto& c : classes) {
        SCOPED_TRACE(c.shipClass);
        NewShip(2, c.shipClass);
        Place(two, 200, 200, 0);
        one.rightWeapon = WeaponLauncher;
        one.missileLife = 90;
        one.missileX = 200;
        one.missileY = 250;  // 50 px below, homing in
        const std::optional<Plan> plan = Decide(c.shipClass);
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->act, c.answer);
    }
}

// Regeneration mends about a point in ten ticks for the energy of six
// shots: the Spider, hurt, full of energy, against a launcher, mends only
// where its gun cannot be brought to bear.
TEST_F(ComputerDuel, TheSpiderRegeneratesOnlyWhereItsGunCannotBear) {
    const struct {
        const char* name;
        int16 x, y;  // where player 1 is
        bool regenerates;
    } cases[] = {
        {"a few turns off its nose, within reach", 270, 270, false},
        {"far out of reach", 550, 350, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewShip(2, ClassSpider);
        Place(two, 200, 200, 0);
        two.hull = two.maxHull - 40;
        one.rightWeapon = WeaponLauncher;
        Place(one, c.x, c.y, 90);
        const std::optional<Plan> plan = Decide(ClassSpider);
        EXPECT_EQ(plan && plan->act == Action::Special2, c.regenerates);
    }
}

// A missile that would finish the Battler, with the other ship ahead in
// its reach: it fires on rather than running, since its shots may finish
// the other first.
TEST_F(ComputerDuel, UnderAFinishingMissileTheBattlerFightsOnWithinReach) {
    NewShip(2, ClassBattler);
    Place(two, 200, 200, 0);
    two.hull = kProjectileDamage;
    one.rightWeapon = WeaponLauncher;
    one.leftWeapon = WeaponLaser;
    one.missileLife = 60;
    one.missileX = 200;
    one.missileY = 300;
    const std::optional<Plan> plan = Decide(ClassBattler);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->act, Action::RightWeapon);
}

// A whole stretch of duel: a missile that would finish the ship, homing in
// from below, never lands, whatever the class: the Star Fighter shields,
// the Voyager jumps, the Battler and the Spider, under way, outrun it on a
// diagonal until its life is spent.
TEST_F(ComputerDuel, EveryClassComesThroughAMissileOnACollisionCourse) {
    for (int16 cls = ClassStarFighter; cls <= ClassSpider; ++cls) {
        SCOPED_TRACE(game.ShipClasses[cls].name);
        NewShip(1, ClassStarFighter);
        NewShip(2, cls);
        HeadlessPlatform behind({}, int64_t{130} * kPollsPerTick);
        ComputerPlatform front(behind);
        front.Seat(std::make_unique<ComputerPilot>(2, Level::Hard, 7));
        PlatformInstall seated(front);
        Place(one, 600, 400, 90);  // far off, out of the laser's way
        one.hull = one.maxHull = 1000;  // and not shot down once the missile is spent: the stretch runs out
        Place(two, 300, 150, 0);
        two.speed = two.engineSpeed;
        two.hull = kProjectileDamage;
        one.rightWeapon = WeaponLauncher;
        one.missileLife = 100;
        one.missileX = 300;
        one.missileY = 300;
        RunToEndOfScript();
        EXPECT_GE(two.hull, kProjectileDamage);  // the Spider mends as it runs
        EXPECT_EQ(one.missileLife, -1);          // it ran out of life, not into the ship
    }
}

// A shield takes no harm: with its gun on a shielded ship the computer
// holds its fire until a press would land after the tick the shield drops
// (counted from when it was seen going up), and then presses on that beat.
TEST_F(ComputerDuel, HoldsItsFireOnAShieldUntilTheShotLandsAsItDrops) {
    NewShip(2, ClassBattler);  // no shield of its own to think of
    Place(two, 200, 200, 0);
    one.mode = ModeShielded;
    ComputerPilot pilot(2, Level::Hard, 0);
    pilot.DuelBegins(0);
    pilot.OpponentSpecial(2, 10);  // the shield went up at poll 10: it drops at the 20th tick
    const int64_t drops = int64_t{kShieldTicks} * kPollsPerTick;
    const int64_t beat = ReflexesOf(Level::Hard).reactionPolls;
    bool fired = false;
    for (int64_t poll = kPollsPerTick + 1; poll < drops && !fired; poll += kPollsPerTick) {
        SCOPED_TRACE(poll);
        const std::optional<Plan> plan = pilot.DuelAct(poll);
        fired = plan && (plan->act == Action::RightWeapon || plan->act == Action::LeftWeapon);
        EXPECT_EQ(fired, poll + beat > drops);
        if (fired) {
            EXPECT_TRUE(plan->timed);
            EXPECT_LE(poll + beat - drops, kPollsPerTick);  // just after the drop, before a new shield
        }
    }
    EXPECT_TRUE(fired);
}

// Whole duels against a ship that keeps its shield up whenever it could
// be hit: most of the computer's shots go into the gaps between its
// shields. (Some land on a shield raised while they were on their way; a
// computer that fires whenever its gun bears puts over half its shots there.)
TEST(ComputerMatch, ItsShotsAtAShieldingShipFallWhereTheShieldIsDown) {
    struct ShotsSeen : KeyListener {
        int shots = 0, intoShield = 0;
        void KeyRead(int64_t, uint8_t code) override {
            if (game.runStatus.phase != Phase::Battle) return;
            if (code != ActionCode(2, Action::RightWeapon) && code != ActionCode(2, Action::LeftWeapon)) return;
            ++shots;
            intoShield += game.Players[1].mode == ModeShielded;
        }
    } seen;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        ResetGameData();
        HeadlessPlatform behind({}, kDuelPollsPerSecond * 60);
        ComputerPlatform front(behind);
        auto computer = std::make_unique<ComputerPilot>(2, Level::Hard, seed);
        computer->WantClass(ClassBattler);
        front.Seat(std::move(computer));
        front.Seat(std::make_unique<FixedPilot>(1, Strategy::Turtle, seed));
        front.ListenToKeys(&seen);
        PlayMatchOn(front);
    }
    ASSERT_GT(seen.shots, 40);
    EXPECT_LE(seen.intoShield * 5, seen.shots * 2) << seen.intoShield << " of " << seen.shots;
}

// A cloaked ship is looked for where its last shot was drawn from, not
// where it was last seen.
TEST_F(ComputerDuel, SearchesForACloakedShipWhereItsShotCameFrom) {
    for (const bool shotSeen : {false, true}) {
        SCOPED_TRACE(shotSeen ? "a shot seen from above" : "nothing seen since the start");
        NewShip(1, ClassSpider);
        Place(two, 200, 250, 90);  // facing up, well below it
        one.mode = ModeCloaked;
        Place(one, 200, 60, 270);  // above, firing down at it
        ComputerPilot pilot(2, Level::Hard, 0);
        if (shotSeen) pilot.OpponentFires(MountRight, 1);
        Place(one, 220, 65, 0);  // and then moving on unseen
        const std::optional<Plan> plan = pilot.DuelAct(1);
        ASSERT_TRUE(plan);
        if (shotSeen) {
            // Nose on the shot's start: in towards it.
            EXPECT_EQ(plan->act, Action::Thrust);
        } else {
            // Towards the start place, low on the right (500, 300).
            EXPECT_EQ(plan->act, Action::TurnRight);
        }
    }
}

// A shot of its own that the hull bar shows landed puts a cloaked ship on
// the shot's line, and it fires again; one that missed leaves it where it
// was reckoned, and so does a hit its own missile may have made.
TEST_F(ComputerDuel, FiresBackAlongItsShotWhenTheHullBarShowsItLanded) {
    const struct {
        const char* name;
        bool landed;
        bool missileGone;  // its own missile, out at the shot, was gone after it
        bool firesAgain;
    } shots[] = {
        {"the hull bar fell", true, false, true},
        {"the hull bar stood", false, false, false},
        {"the hull bar fell as its missile went", true, true, false},
    };
    for (const auto& s : shots) {
        SCOPED_TRACE(s.name);
        CloakedSpiderAhead();
        ComputerPilot pilot(2, Level::Hard, 0);
        pilot.DuelAct(1);  // reckoned where the duel started it, low on the right
        if (s.missileGone) two.missileLife = 5;
        pilot.Pressed(Action::RightWeapon, 2);
        if (s.landed) one.hull -= 5;
        two.missileLife = -1;
        const std::optional<Plan> plan = pilot.DuelAct(3 * kPollsPerTick);
        const bool fires = plan && plan->act == Action::RightWeapon;
        EXPECT_EQ(fires, s.firesAgain);
    }
}

// Its own missile gone with the hull bar a missile's bite lower shows a
// cloaked ship where the missile was, and it fires there; one that ran out
// of life shows nothing.
TEST_F(ComputerDuel, FiresWhereItsOwnMissileWasSeenToLand) {
    for (const bool landed : {true, false}) {
        SCOPED_TRACE(landed ? "the hull bar fell" : "the missile's life ran out");
        CloakedSpiderAhead();
        ComputerPilot pilot(2, Level::Hard, 0);
        two.missileLife = landed ? 90 : 1;
        two.missileX = 280, two.missileY = 200;
        pilot.DuelAct(1);  // reckoned where the duel started it, low on the right
        two.missileLife = -1;
        if (landed) one.hull -= kProjectileDamage;
        const std::optional<Plan> plan = pilot.DuelAct(3 * kPollsPerTick);
        EXPECT_EQ(plan && plan->act == Action::RightWeapon, landed);
    }
}

// Nearer a still ship than it would fight from, but not deep in its reach,
// it brakes only while it closes in: on its way out to a spot farther off
// it flies on.
TEST_F(ComputerDuel, BrakesShortOfItsStandoffOnlyWhileClosingIn) {
    const struct {
        const char* name;
        int16 heading;
        bool brakes;
    } courses[] = {
        {"flying at it", 0, true},
        {"flying off at an angle", 150, false},
        {"flying straight away", 180, false},
    };
    for (const auto& c : courses) {
        SCOPED_TRACE(c.name);
        NewShip(1, ClassStarFighter);
        NewShip(2, ClassBattler);
        one.weaponRange = 30;       // a short laser, that only just reaches it
        Place(one, 275, 200, 180);  // still, facing it, 75 px off
        Place(two, 200, 200, c.heading);
        two.speed = 1;
        const std::optional<Plan> plan = Decide(ClassBattler);
        EXPECT_EQ(plan && plan->act == Action::Brake, c.brakes);
    }
}

// A runner that crosses the arena's edge is chased across it, the short way.
TEST_F(ComputerDuel, ChasesARunnerTheShortWayRoundTheWrap) {
    const struct {
        const char* name;
        int16 x, heading;  // the runner's, at y 200
        Action turn;       // from heading 90 onto the short way
    } runs[] = {
        {"over the left edge", 590, 180, Action::TurnLeft},
        {"over the right edge", 50, 0, Action::TurnRight},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.name);
        NewShip(1, ClassStarFighter);
        one.speed = 3;
        Place(two, r.x == 590 ? 40 : 600, 200, 90);
        Place(one, r.x, 200, r.heading);
        ComputerPilot pilot(2, Level::Hard, 0);
        pilot.DuelAct(1);  // first sight
        for (int t = 0; t < 3; ++t) MoveShip(one);
        const std::optional<Plan> plan = pilot.DuelAct(1 + 3 * kPollsPerTick);
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->act, r.turn);
    }
}

// Against a launcher the Battler and the Spider have no answer to the
// missile, so energy at its cap goes where it pays: the Battler bursts in
// towards the launcher, the Spider mends the hull a missile took; not so
// against a laser, where the energy is the shield against shots.
TEST_F(ComputerDuel, SpendsFullEnergyAgainstALauncherWhereItPays) {
    const struct {
        const char* name;
        int16 shipClass;
        bool launcher;
        void (*lay)(Ship& me);
        Action special;
        bool expected;
    } cases[] = {
        {"Battler at speed, aimed, far from a launcher", 3, true, [](Ship& me) { me.speed = 3; }, Action::Special1,
         true},
        {"Battler far from a laser", 3, false, [](Ship& me) { me.speed = 3; }, Action::Special1, false},
        {"Battler standing still", 3, true, [](Ship&) {}, Action::Special1, false},
        {"Battler short of energy", 3, true,
         [](Ship& me) {
             me.speed = 3;
             me.energy = 60;
         },
         Action::Special1, false},
        {"Spider hit by a missile", 4, true, [](Ship& me) { me.hull = 120; }, Action::Special2, true},
        {"Spider unhurt", 4, true, [](Ship&) {}, Action::Special2, false},
        {"Spider hit by a laser's owner", 4, false, [](Ship& me) { me.hull = 120; }, Action::Special2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewShip(1, ClassSpaceVoyager);
        NewShip(2, c.shipClass);
        Place(one, 600, 200, 90);  // out of the laser's reach
        Place(two, 200, 200, 0);   // facing it
        if (c.launcher) one.rightWeapon = WeaponLauncher;
        c.lay(two);
        const std::optional<Plan> plan = Decide(c.shipClass);
        EXPECT_EQ(plan && plan->act == c.special, c.expected);
    }
}

// A whole stretch of duel with the computer in its seat: a missile fired at
// a Star Fighter from close by never lands while its shields can be kept up.
TEST_F(ComputerDuel, AStarFighterOutlastsAMissileUnderItsShields) {
    HeadlessPlatform behind({}, int64_t{150} * kPollsPerTick);
    ComputerPlatform front(behind);
    front.Seat(std::make_unique<ComputerPilot>(2, Level::Hard, 0));
    PlatformInstall seated(front);
    Place(one, 500, 380, 90);  // far off, out of the laser's way
    Place(two, 200, 200, 0);
    one.rightWeapon = WeaponLauncher;
    one.missileLife = 100;
    one.missileX = 200;
    one.missileY = 290;
    RunToEndOfScript();
    EXPECT_EQ(two.hull, two.maxHull);
    EXPECT_EQ(one.missileLife, -1);  // it ran out of life, not into the ship
}

// Two computers of one seed in one seat: one decides on the duel as it
// is, the other on the same duel with every field the arena does not draw
// scrambled (a ship's sub-pixel place, the opponent's speed, stun, time
// left in its mode and in its projectiles' lives, and all of a cloaked
// ship). A computer that sees only what a person sees decides the same.
class FairSightTwin : public ComputerPilot {
public:
    FairSightTwin(int player, Level level, uint32_t seed)
        : ComputerPilot(player, level, seed), blind_(player, level, seed) {}

    std::optional<Plan> DuelAct(int64_t poll) override {
        const std::optional<Plan> seen = ComputerPilot::DuelAct(poll);
        Ship& own = game.Players[Player()];
        Ship& foe = game.Players[3 - Player()];
        const Ship keptOwn = own, keptFoe = foe;
        Scramble(own, true);
        Scramble(foe, false);
        const std::optional<Plan> blind = blind_.DuelAct(poll);
        own = keptOwn;
        foe = keptFoe;
        ++decisions;
        cloakedLooks += foe.mode == ModeCloaked;
        const bool same = seen.has_value() == blind.has_value() &&
                          (!seen || (seen->act == blind->act && seen->times == blind->times));
        if (!same) ++differences;
        return seen;
    }
    void DuelBegins(int64_t poll) override {
        ComputerPilot::DuelBegins(poll);
        blind_.DuelBegins(poll);
    }
    void Pressed(Action act, int64_t poll) override {
        ComputerPilot::Pressed(act, poll);
        blind_.Pressed(act, poll);
    }
    void OpponentFires(WeaponMount mount, int64_t poll) override {
        ComputerPilot::OpponentFires(mount, poll);
        blind_.OpponentFires(mount, poll);
    }
    void OpponentSpecial(int which, int64_t poll) override {
        ComputerPilot::OpponentSpecial(which, poll);
        blind_.OpponentSpecial(which, poll);
    }

    int decisions = 0, differences = 0, cloakedLooks = 0;

private:
    void Scramble(Ship& ship, bool own) {
        auto upTo = [this](int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); };
        if (!own && ship.mode == ModeCloaked) {
            ship.x = static_cast<int16>(20 + upTo(601));
            ship.y = static_cast<int16>(20 + upTo(401));
            ship.heading = static_cast<int16>(upTo(360));
        }
        ship.exactX = ship.x + (upTo(99) - 49) / 100.0;
        ship.exactY = ship.y + (upTo(99) - 49) / 100.0;
        ship.modeTimer = static_cast<int16>(1 + upTo(100));
        if (own) return;
        ship.speed = static_cast<int16>(upTo(ship.engineSpeed + 1));
        if (ship.mode == ModeNormal || ship.mode == ModeStunned) ship.mode = upTo(2) ? ModeNormal : ModeStunned;
        if (ship.missileLife != -1) ship.missileLife = static_cast<int16>(1 + upTo(100));
        if (ship.futonLife > 0) ship.futonLife = static_cast<int16>(1 + upTo(100));
    }

    ComputerPilot blind_;
    std::mt19937 random_{20270102};
};

TEST(ComputerSightIsFair, ItsDecisionsDoNotChangeWithWhatTheArenaDoesNotDraw) {
    const std::optional<Strategy> opponents[] = {Strategy::CloakAndClose, Strategy::FlyAndMissiles, std::nullopt};
    int cloaked = 0;
    for (const std::optional<Strategy>& opponent : opponents) {
        SCOPED_TRACE(opponent ? StrategyName(*opponent) : "the computer");
        ResetGameData();
        HeadlessPlatform behind({}, 3 * 60 * kDuelPollsPerSecond);
        ComputerPlatform front(behind);
        auto twin = std::make_unique<FairSightTwin>(2, Level::Hard, 4);
        FairSightTwin& watched = *twin;
        front.Seat(std::move(twin));
        if (opponent) {
            front.Seat(std::make_unique<FixedPilot>(1, *opponent, 9));
        } else {
            front.Seat(std::make_unique<ComputerPilot>(1, Level::Hard, 9));
        }
        PlayMatchOn(front);
        EXPECT_GT(watched.decisions, 300);
        EXPECT_EQ(watched.differences, 0) << "of " << watched.decisions;
        cloaked += watched.cloakedLooks;
    }
    EXPECT_GT(cloaked, 20);  // the cloaked opponent was hunted, not only seen
}

// A pilot that thrusts once, at its first look, and then watches.
class OneThrust : public Pilot {
public:
    OneThrust() : Pilot(2, 0) {}
    std::optional<Plan> DuelAct(int64_t poll) override {
        looks.push_back(poll);
        if (looks.size() > 1) return std::nullopt;
        return Plan{Action::Thrust, 2};
    }
    Reflexes Pace() const override { return {2 * kPollsPerTick, kPollsPerTick}; }
    std::vector<int64_t> looks;

protected:
    std::vector<int16> ShoppingList(const Ship&, int16) override { return {}; }
};

// The duel's strides through quiet polls stop at every poll at which the
// pilot looks or presses, however far the platform behind would go.
TEST_F(ComputerDuel, QuietPollsEndAtEachLookAndPress) {
    HeadlessPlatform behind({}, 100000);  // no key left: behind would let every poll pass
    ComputerPlatform front(behind);
    auto pilot = std::make_unique<OneThrust>();
    OneThrust& seen = *pilot;
    front.Seat(std::move(pilot));
    StreamCopy read;
    front.ListenToKeys(&read);

    EXPECT_FALSE(front.KeyWaiting());                      // poll 1: the duel is seen
    EXPECT_EQ(front.SkipQuietPolls(50000), 6000 - 2);      // to the first look, a reaction after
    EXPECT_FALSE(front.KeyWaiting());                      // poll 6000: it decides
    EXPECT_EQ(front.SkipQuietPolls(50000), 12000 - 6001);  // to the press, a reaction later
    ASSERT_TRUE(front.KeyWaiting());
    EXPECT_EQ(front.WaitKey(), 'w');
    EXPECT_EQ(front.SkipQuietPolls(50000), 15000 - 12001);  // the repeat, a press gap on
    ASSERT_TRUE(front.KeyWaiting());
    EXPECT_EQ(front.WaitKey(), 'w');
    ASSERT_EQ(read.keys.size(), 2u);
    EXPECT_EQ(read.keys[0].poll, 12000);
    EXPECT_EQ(read.keys[1].poll, 15000);
    EXPECT_EQ(front.SkipQuietPolls(50000), 0);  // it looks again at once
    EXPECT_FALSE(front.KeyWaiting());
    EXPECT_EQ(seen.looks, (std::vector<int64_t>{6000, 15001}));
}

// What the computer reckons against what the duel does, with the duel's own
// routines: the share of a laser shot it expects is the share of the
// shot's sample distances that hit, from the mount the duel fires from; the
// course it expects is where the motion steps take the ship, over the
// arena's edges included.
using ComputerSight = DuelTest;

TEST_F(ComputerSight, ALasersShareIsTheShareOfSamplesThatHit) {
    for (int16 cls = ClassStarFighter; cls <= ClassSpider; ++cls) {
        for (WeaponMount mount : {MountRight, MountLeft}) {
            for (int16 heading : {int16{0}, int16{37}, int16{90}, int16{200}, int16{315}}) {
                NewShip(1, cls);
                Place(one, 300, 200, heading);
                one.weaponRange = 100;
                const Pixel m = MountPoint(one, mount);
                for (double along : {35.0, 80.0, 125.0, 150.0}) {
                    for (double across : {0.0, 12.0, -19.0, 30.0}) {
                        const Point target{m.x + along * CosOfDegrees(heading) - across * SinOfDegrees(heading),
                                           m.y - along * SinOfDegrees(heading) - across * CosOfDegrees(heading)};
                        int hits = 0;
                        for (int reach = kLaserFirstSample; reach < kLaserFirstSample + one.weaponRange; ++reach) {
                            const Pixel p = PolarPoint(m.x, m.y, heading, 0, reach);
                            hits += WithinHitRadius(p.x - target.x, p.y - target.y);
                        }
                        SCOPED_TRACE(testing::Message() << "class " << cls << " mount " << mount << " heading "
                                                        << heading << " along " << along << " across " << across);
                        EXPECT_NEAR(LaserHitShare(one, mount, heading, target), hits / 100.0, 0.03);
                    }
                }
            }
        }
    }
}

TEST_F(ComputerSight, ACourseAheadIsWhereMotionTakesTheShip) {
    const struct {
        int16 x, y, heading, speed;
    } courses[] = {
        {300, 200, 0, 5}, {25, 25, 135, 7}, {615, 400, 290, 9}, {600, 30, 45, 18}, {40, 410, 200, 3}, {320, 21, 90, 6},
    };
    for (const auto& c : courses) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " heading " << c.heading << " speed " << c.speed);
        Place(one, c.x, c.y, c.heading);
        one.speed = c.speed;
        const Point ahead = AheadOf(one.exactX, one.exactY, one.heading, one.speed, 60);
        for (int tick = 0; tick < 60; ++tick) MoveShip(one);
        EXPECT_NEAR(ahead.x, one.exactX, 1e-9);
        EXPECT_NEAR(ahead.y, one.exactY, 1e-9);
    }
}

// Its own missile homes on the cloaked ship's centre: the steps the duel
// draws bring a wrong reckoning towards the ship, and a reckoning they
// agree with stays; the hit puts it within the hit circle.
TEST_F(ComputerSight, ItsOwnMissilesStepsAndHitShowWhereAnUnseenShipIs) {
    const struct {
        const char* name;
        int16 shipX, shipY;  // where the cloaked ship really is
        Point reckoned;      // where the watch had it
        int16 missileX, missileY;
    } cases[] = {
        {"far off, across its path", 400, 200, {150, 380}, 100, 220},
        {"behind the missile", 300, 100, {80, 300}, 200, 300},
        {"on a diagonal", 500, 380, {560, 60}, 300, 200},
        {"already right", 350, 250, {352, 248}, 150, 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewShip(1, ClassSpider);
        NewShip(2, ClassStarFighter);
        Place(one, c.shipX, c.shipY, 0);
        one.mode = ModeCloaked;
        ShipWatch watch;
        watch.StartAt(c.reckoned, 0);
        watch.Look(one, 0);
        two.missileLife = kProjectileLife;
        two.missileX = c.missileX, two.missileY = c.missileY;
        const double before = DistanceBetween(c.reckoned, {one.exactX, one.exactY});
        Point drawn{double(two.missileX), double(two.missileY)};
        double lastStep = before;
        int ticks = 0;
        while (two.missileLife != -1) {
            const int16 hull = one.hull;
            StepProjectile(two, ProjectileMissile);
            ++ticks;
            watch.Look(one, ticks * kPollsPerTick);
            if (one.hull < hull) {
                watch.HomedHit(drawn, kMissileStep, 1, ticks * kPollsPerTick);
                break;
            }
            const Point now{double(two.missileX), double(two.missileY)};
            watch.HomedOn(drawn, now, kMissileStep);
            drawn = now;
            // No step moves the reckoning away from the ship.
            lastStep = DistanceBetween({watch.X(), watch.Y()}, {one.exactX, one.exactY});
            EXPECT_LE(lastStep, before + 1e-9);
        }
        EXPECT_EQ(two.missileLife, -1) << "the missile hit";
        // The steps alone, before the hit, had brought it most of the way.
        EXPECT_LE(lastStep, std::max(before / 2, 2 * kHitRadius));
        EXPECT_LE(DistanceBetween({watch.X(), watch.Y()}, {one.exactX, one.exactY}), kHitRadius + kMissileStep);
        EXPECT_DOUBLE_EQ(watch.TicksUnseen(ticks * kPollsPerTick), 0);
    }
}

// The shop with the computer in player 2's seat and a person who goes
// straight to "Done".
class ComputerShop : public DuelTest {
protected:
    ComputerShop() { game.runStatus = {Phase::Shop, 1}; }

    // Runs the shop; the number of codes the computer gave.
    int Shop(int16 shipClass, int16 money, Level level = Level::Hard) {
        NewShip(2, shipClass);
        game.Purses[2].money = money;
        game.Purses[1].money = 0;
        HeadlessPlatform behind({{0, 0}, {0, kScanUp}});
        ComputerPlatform front(behind);
        front.Seat(std::make_unique<ComputerPilot>(2, level, 0));
        Counter counted;
        front.ListenToKeys(&counted);
        PlatformInstall seated(front);
        RunUpgradeShop();
        EXPECT_EQ(behind.KeysLeft(), 0u);
        return counted.reads - 2;
    }

    struct Counter : KeyListener {
        int reads = 0;
        void KeyRead(int64_t, uint8_t) override { ++reads; }
    };
};

TEST_F(ComputerShop, ThreeHundredBuysWhatTheClassPlanSays) {
    const struct {
        int16 shipClass, foeClass;
        int16 recharge, weaponRange, turningSpeed, acceleration, maxHull, money;
    } plans[] = {
        {1, 1, 2, 100, 15, 2, 100, 50},  // the Star Fighter's shield lives on recharge
        {2, 1, 1, 100, 15, 1, 150, 0},   // the short Voyager laser twice longer
        {3, 1, 1, 150, 15, 1, 125, 0},
        {3, 2, 2, 100, 15, 2, 125, 50},  // reach would only thin its shot against the shorter laser
        {3, 4, 2, 100, 15, 2, 125, 50},  // nor win it anything against one a step of reach leaves longer
        {4, 1, 1, 175, 15, 2, 155, 0},
    };
    for (const auto& p : plans) {
        SCOPED_TRACE(testing::Message() << p.shipClass << " against " << p.foeClass);
        NewShip(1, p.foeClass);
        Shop(p.shipClass, 300);
        EXPECT_EQ(two.recharge, p.recharge);
        EXPECT_EQ(two.weaponRange, p.weaponRange);
        EXPECT_EQ(two.turningSpeed, p.turningSpeed);
        EXPECT_EQ(two.acceleration, p.acceleration);
        EXPECT_EQ(two.maxHull, p.maxHull);
        EXPECT_EQ(game.Purses[2].money, p.money);
    }
}

// The plan reckons by the shop's own rule. Walking the same wishes through
// the real shop, each wish the plan buys changes what the ship fights with,
// each it passes over does not (or is not paid for), and the ship and money
// end as the plan said. The lists run upgrades past their caps and trade
// weapons in, the same kind included; the richest purse meets the ceiling.
TEST_F(ComputerShop, ThePlanFindsTheShipAndMoneyTheShopLeaves) {
    auto fighting = [](const Ship& s) {
        return std::make_tuple(s.maxHull, s.hull, s.maxEnergy, s.recharge, s.weaponRange, s.engineSpeed, s.turningSpeed,
                               s.acceleration, s.breaksSpeed, s.rightWeapon, s.leftWeapon);
    };
    auto times = [](int16 item, int n) { return std::vector<int16>(static_cast<size_t>(n), item); };
    std::vector<int16> upgrades;
    for (int16 item = ItemMaxHull; item <= ItemBreaksSpeed; ++item) {
        const std::vector<int16> run = times(item, 8);
        upgrades.insert(upgrades.end(), run.begin(), run.end());
    }
    const std::vector<int16> lists[] = {
        upgrades,
        {ItemRightLauncher, ItemRightLauncher, ItemLeftFuton, ItemLeftFuton, ItemRightLaser, ItemLeftLaser,
         ItemRightFuton, ItemLeftLauncher, ItemRightLaser},
        {ItemFirstColour, ItemDone, ItemWeaponColour, ItemRecharge, ItemLeftLaser, ItemSecondColour},
    };
    for (int16 cls = ClassStarFighter; cls <= ClassSpider; ++cls) {
        for (int16 money : {int16{300}, int16{1500}, kMoneyCeiling}) {
            for (const std::vector<int16>& wishes : lists) {
                SCOPED_TRACE(testing::Message()
                             << "class " << cls << " money " << money << " wishes from " << wishes.front());
                NewShip(2, cls);
                game.Purses[2].money = money;
                const ShopPlan plan = PlanPurchases(two, game.ShipClasses[cls], money, wishes);
                size_t next = 0;
                for (int16 item : wishes) {
                    const Ship before = two;
                    const int16 had = game.Purses[2].money;
                    if (CanAfford(had, item)) BuyItem(two, game.Purses[2].money, item);
                    if (fighting(two) == fighting(before)) {
                        two = before;  // passed over: not bought
                        game.Purses[2].money = had;
                        continue;
                    }
                    ASSERT_LT(next, plan.bought.size()) << item;
                    EXPECT_EQ(plan.bought[next++], item);
                }
                EXPECT_EQ(next, plan.bought.size());
                EXPECT_EQ(fighting(two), fighting(plan.ship));
                EXPECT_EQ(game.Purses[2].money, plan.money);
            }
        }
    }
}

// The missile flyer trades its laser for a launcher where the money allows,
// in either seat: the way to its line (14, nearer upwards from 1) never
// crosses "Done", where an easy computer in the other seat already waits.
TEST_F(ComputerShop, TheMissileFlyerBuysItsLauncherWithoutCrossingDone) {
    for (int player : {1, 2}) {
        SCOPED_TRACE(player);
        const int other = 3 - player;
        NewShip(player, 2);
        NewShip(other, 1);
        game.Purses[player].money = 300;
        game.Purses[other].money = 0;
        HeadlessPlatform behind;
        ComputerPlatform front(behind);
        front.Seat(std::make_unique<FixedPilot>(player, Strategy::FlyAndMissiles, 0));
        front.Seat(std::make_unique<ComputerPilot>(other, Level::Easy, 0));
        PlatformInstall seated(front);
        RunUpgradeShop();
        EXPECT_EQ(game.Players[player].rightWeapon, WeaponLauncher);
        EXPECT_EQ(game.Purses[player].money, 300);
    }
}

TEST_F(ComputerShop, IsLeftWithinBoundedKeysWhateverTheMoney) {
    for (int16 shipClass = ClassStarFighter; shipClass <= kClassCount; ++shipClass) {
        for (int money : {0, 49, 300, 777, 2000, 32767}) {
            for (Level level : {Level::Easy, Level::Hard}) {
                SCOPED_TRACE(std::to_string(shipClass) + " " + std::to_string(money) + " " + LevelName(level));
                const int codes = Shop(shipClass, static_cast<int16>(money), level);
                EXPECT_LE(codes, kMostPressesPerScreen);
                EXPECT_GE(game.Purses[2].money, 0);
            }
        }
    }
}

struct ComputerRun {
    std::string state;
    std::vector<uint8_t> screen;
    std::vector<ScriptedKey> keys;
    int round = 0;
};

// A run with the computer in both seats until `polls` polls.
ComputerRun PlayComputers(Level level, uint32_t seed, int64_t polls) {
    ResetGameData();
    HeadlessPlatform behind({}, polls);
    ComputerPlatform front(behind);
    SeatComputers(front, {{true, true}, level, seed});
    StreamCopy copy;
    front.ListenToKeys(&copy);
    PlayMatchOn(front);
    front.SyncBehindPolls();
    return {StateJson(behind), behind.ShownRgb(), copy.keys, game.runStatus.round};
}

constexpr int64_t kFiveMinutes = 5 * 60 * kDuelPollsPerSecond;

TEST(ComputerMatch, TwoComputersFinishADuelAndGoOnWithinFiveMinutesOfGameTime) {
    for (Level level : {Level::Easy, Level::Normal, Level::Hard}) {
        SCOPED_TRACE(LevelName(level));
        const ComputerRun run = PlayComputers(level, 3, kFiveMinutes);
        EXPECT_GE(run.round, 2);  // the first duel decided, its settlement passed
    }
}

TEST(ComputerMatch, TheSameOptionsGiveTheSameRun) {
    const ComputerRun first = PlayComputers(Level::Hard, 11, kFiveMinutes / 2);
    const ComputerRun second = PlayComputers(Level::Hard, 11, kFiveMinutes / 2);
    EXPECT_EQ(first.state, second.state);
    EXPECT_EQ(first.screen, second.screen);
    ASSERT_EQ(first.keys.size(), second.keys.size());
    for (size_t i = 0; i < first.keys.size(); ++i) {
        EXPECT_EQ(first.keys[i].poll, second.keys[i].poll);
        EXPECT_EQ(first.keys[i].code, second.keys[i].code);
    }
}

TEST(ComputerMatch, OtherSeedsGiveOtherRuns) {
    std::set<std::vector<uint8_t>> codes;
    std::set<std::string> states;
    for (uint32_t seed : {11u, 12u, 13u, 14u}) {
        const ComputerRun run = PlayComputers(Level::Hard, seed, kFiveMinutes / 2);
        std::vector<uint8_t> read;
        for (const ScriptedKey& key : run.keys) read.push_back(key.code);
        codes.insert(read);
        states.insert(run.state);
    }
    EXPECT_EQ(codes.size(), 4u);
    EXPECT_EQ(states.size(), 4u);
}

// A person's reactions: spread about the level's mean, never under its
// floor, in whole ticks.
TEST(ComputerPace, ReactionsSpreadAboutTheMeanAndNeverComeUnderTheFloor) {
    for (Level level : {Level::Easy, Level::Normal, Level::Hard}) {
        SCOPED_TRACE(LevelName(level));
        ComputerPilot pilot(2, level, 3);
        const Reflexes pace = ReflexesOf(level);
        std::set<int64_t> seen;
        double sum = 0;
        constexpr int kDraws = 4000;
        for (int i = 0; i < kDraws; ++i) {
            const int64_t polls = pilot.ReactionPolls();
            EXPECT_GE(polls, pace.leastReactionPolls);
            EXPECT_EQ(polls % kPollsPerTick, 0);
            seen.insert(polls);
            sum += double(polls);
        }
        EXPECT_NEAR(sum / kDraws, double(pace.reactionPolls), 0.2 * kPollsPerTick);
        EXPECT_GE(seen.size(), 4u);
        int64_t leastGap = pace.pressGapPolls * 10;
        for (int i = 0; i < 200; ++i) leastGap = std::min(leastGap, pilot.GapPolls());
        EXPECT_EQ(leastGap, pace.pressGapPolls);
    }
}

// Against a ship that keeps still the aim settles: a turn is seldom
// undone by the next one.
TEST(ComputerMatch, ItsAimDoesNotWiggleOntoAStillTarget) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        ResetGameData();
        HeadlessPlatform behind({}, kFiveMinutes / 5);
        ComputerPlatform front(behind);
        front.Seat(std::make_unique<ComputerPilot>(2, Level::Hard, seed));
        front.Seat(std::make_unique<FixedPilot>(1, Strategy::SittingDuck, seed));
        StreamCopy copy;
        front.ListenToKeys(&copy);
        PlayMatchOn(front);
        int turns = 0, reversals = 0;
        uint8_t last = 0;
        for (const ScriptedKey& key : copy.keys) {
            if (key.poll == 0) continue;  // the hangar's keys
            const bool left = key.code == ActionCode(2, Action::TurnLeft);
            if (!left && key.code != ActionCode(2, Action::TurnRight)) continue;
            if (last != 0 && key.code != last) ++reversals;
            last = key.code;
            ++turns;
        }
        ASSERT_GT(turns, 3);
        EXPECT_LE(reversals * 5, turns) << reversals << " of " << turns;
    }
}

// Left to choose, the computer does not always fly the same class.
TEST(ComputerMatch, ItChoosesAmongTheClasses) {
    std::set<int16> chosen;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        ResetGameData();
        HeadlessPlatform behind({}, kDuelPollsPerSecond);  // into the first duel
        ComputerPlatform front(behind);
        SeatComputers(front, {{true, true}, Level::Hard, seed});
        PlayMatchOn(front);
        ASSERT_EQ(game.runStatus.phase, Phase::Battle);
        chosen.insert(game.Purses[1].keptClass);
        chosen.insert(game.Purses[2].keptClass);
    }
    EXPECT_EQ(chosen.size(), size_t{kClassCount});
}

TEST(ComputerMatch, ItsKeyStreamReplaysToTheSameStateWithoutTheComputer) {
    for (Level level : {Level::Easy, Level::Hard}) {
        SCOPED_TRACE(LevelName(level));
        const ComputerRun played = PlayComputers(level, 5, kFiveMinutes / 2);
        ASSERT_GT(played.keys.size(), 50u);
        HeadlessPlatform replay(played.keys, kFiveMinutes / 2);
        PlayScriptedRun(replay);
        EXPECT_EQ(StateJson(replay), played.state);
        EXPECT_EQ(replay.ShownRgb(), played.screen);
    }
}

// The replay tool's rules with a computer seated: its keys before the
// script's on a blocking screen, the script's stops where the computer has
// nothing to give.
TEST(ComputerReplay, BlockingScreensTakeTheComputersKeysFirstAndStopWhereItHasNone) {
    const struct {
        const char* name;
        Seats seats;
        std::vector<ScriptedKey> keys;
        std::optional<int64_t> untilPoll;
        Phase stop;
        int64_t polls;
    } runs[] = {
        // Player 1 confirms; the computer shops and rests on "Done", and the
        // shop then waits for player 1, who has no key left.
        {"a person without keys in the shop", {false, true}, {{0, kEnter}}, std::nullopt, Phase::Shop, 0},
        // Two computers start the duel themselves; its first poll finds no
        // scripted key and no poll limit.
        {"two computers, no script", {true, true}, {}, std::nullopt, Phase::Battle, 0},
        {"two computers to a poll limit", {true, true}, {}, 100000, Phase::Battle, 100000},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.name);
        HeadlessPlatform pf(r.keys, r.untilPoll);
        PlayScriptedRun(pf, {r.seats, Level::Hard, 0});
        EXPECT_EQ(game.runStatus.phase, r.stop);
        EXPECT_EQ(pf.Polls(), r.polls);
        EXPECT_EQ(pf.KeysLeft(), 0u);
        // The computer's seat has bought its ship.
        EXPECT_NE(game.Purses[2].keptClass, ClassNone);
        EXPECT_LE(game.Purses[2].money, 750 - 450);
    }
}

// The fixed strategies get through the hangar too, so a tournament match
// always reaches its duels.
TEST(ComputerMatch, FixedStrategiesPlayThroughTheHangar) {
    for (Strategy s : {Strategy::SittingDuck, Strategy::TurnAndFire, Strategy::FlyAndMissiles}) {
        SCOPED_TRACE(StrategyName(s));
        ResetGameData();
        HeadlessPlatform behind({}, kFiveMinutes);
        ComputerPlatform front(behind);
        front.Seat(std::make_unique<ComputerPilot>(1, Level::Hard, 1));
        front.Seat(std::make_unique<FixedPilot>(2, s, 1));
        PlayMatchOn(front);
        EXPECT_TRUE(game.runStatus.phase == Phase::Battle || game.runStatus.round >= 2);
        EXPECT_NE(game.Purses[2].keptClass, ClassNone);
    }
}

// The hangar's choices: the class it buys and what it shops for, from what
// it has seen of the other ship.
class ComputerHangar : public DuelTest {
protected:
    static constexpr HangarSkill kNormal{true, false}, kHard{true, true};

    // How often each class is chosen over a thousand even draws.
    static std::vector<int> Chosen(const HangarChoices& hangar, int16 money) {
        std::vector<int> times(kClassCount + 1, 0);
        for (int i = 0; i < 1000; ++i) ++times[hangar.ClassToBuy(money, [i](int n) { return i * n / 1000; })];
        return times;
    }
    static std::vector<int16> Shop(const HangarChoices& hangar, const Ship& ship, const Ship& foe, int16 money) {
        return hangar.ShoppingList(ship, foe, money);
    }
};

TEST_F(ComputerHangar, ChoosesAmongEveryClassItCanAffordTheStarFighterMost) {
    const HangarChoices hangar(kNormal);
    const std::vector<int> times = Chosen(hangar, 750);
    for (int c = ClassStarFighter; c <= ClassSpider; ++c) EXPECT_GT(times[c], 50) << c;
    for (int c = ClassSpaceVoyager; c <= ClassSpider; ++c) EXPECT_GT(times[ClassStarFighter], times[c]) << c;
    // With 500 only the Star Fighter and the Voyager are sold.
    const std::vector<int> poor = Chosen(hangar, 500);
    EXPECT_EQ(poor[ClassBattler] + poor[ClassSpider], 0);
    EXPECT_GT(poor[ClassSpaceVoyager], 0);
    EXPECT_GT(poor[ClassStarFighter], 0);
}

// What the duel showed moves the choice: a ship seen to go unseen, to
// shield or to fire missiles makes the missile-firing Voyager the first
// choice; a class the other ship destroyed is chosen less.
TEST_F(ComputerHangar, WhatTheDuelShowedMovesTheClassChosen) {
    NewShip(1, ClassSpider);
    NewShip(2, ClassStarFighter);
    const std::vector<int> fresh = Chosen(HangarChoices(kNormal), 750);
    const struct {
        const char* name;
        void (*show)(HangarChoices& h, Ship& foe);
        int16 favoured;
    } cases[] = {
        {"it went unseen", [](HangarChoices& h, Ship& foe) { h.FoeSpecial(foe, 1); }, ClassSpaceVoyager},
        {"it shielded",
         [](HangarChoices& h, Ship& foe) {
             foe.shipClass = ClassStarFighter;
             h.FoeSpecial(foe, 2);
         },
         ClassSpaceVoyager},
        {"it fired missiles", [](HangarChoices& h, Ship&) { h.FoeFires(WeaponLauncher); }, ClassSpaceVoyager},
        {"its shop showed a launcher",
         [](HangarChoices& h, Ship& foe) {
             foe.rightWeapon = WeaponLauncher;
             h.DuelBegins(game.Players[2], foe);
         },
         ClassSpaceVoyager},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewShip(1, ClassSpider);
        HangarChoices hangar(kNormal);
        c.show(hangar, one);
        const std::vector<int> times = Chosen(hangar, 750);
        for (int k = ClassStarFighter; k <= ClassSpider; ++k)
            if (k != c.favoured) {
                EXPECT_GT(times[c.favoured], times[k]) << k;
            }
        EXPECT_GT(times[c.favoured], fresh[c.favoured]);
    }
    // A press without the energy for it does nothing, and shows nothing.
    NewShip(1, ClassSpider);
    one.energy = kDisappearEnergy - 1;
    HangarChoices weak(kNormal);
    weak.FoeSpecial(one, 1);
    EXPECT_FALSE(weak.Seen().hides);
    // Two Star Fighters lost: the Star Fighter is no longer the favourite.
    HangarChoices lost(kNormal);
    for (int i = 0; i < 2; ++i) {
        lost.DuelBegins(two, one);
        lost.ShipLost();
    }
    EXPECT_EQ(lost.Seen().lostWith[ClassStarFighter], 2);
    const std::vector<int> after = Chosen(lost, 750);
    EXPECT_LT(after[ClassStarFighter], after[ClassSpaceVoyager]);
    EXPECT_LT(after[ClassStarFighter], fresh[ClassStarFighter] / 2);
}

// Shopping for its class and the other ship, across rounds as its money
// grows: the first round's money, then a kept ship's 750 and more.
TEST_F(ComputerHangar, ShopsForItsClassAndTheOtherShip) {
    enum class Shown { Nothing, Hides, Shields, Launches };
    // clang-format off
    const struct {
        const char* name;
        HangarSkill skill;
        int16 shipClass, foeClass;
        Shown shown;
        int16 money;
        std::vector<int16> bought;
    } cases[] = {
        {"Voyager against a laser: reach", kNormal, ClassSpaceVoyager, ClassBattler, Shown::Nothing, 300,
         {ItemWeaponRange, ItemWeaponRange}},
        {"Voyager against a ship seen to hide: the launcher for its laser", kNormal, ClassSpaceVoyager, ClassSpider,
         Shown::Hides, 300, {ItemRightLauncher, ItemRecharge, ItemMaxHull}},
        {"and a futon beside it when the money grows", kNormal, ClassSpaceVoyager, ClassSpider, Shown::Hides, 750,
         {ItemRightLauncher, ItemRecharge, ItemMaxHull, ItemLeftFuton}},
        {"Voyager against a ship seen to shield", kNormal, ClassSpaceVoyager, ClassStarFighter, Shown::Shields, 300,
         {ItemRightLauncher, ItemRecharge, ItemMaxHull}},
        {"Star Fighter, first round", kNormal, ClassStarFighter, ClassSpider, Shown::Nothing, 250,
         {ItemRecharge, ItemAcceleration}},
        {"Star Fighter kept: a launcher on the left", kNormal, ClassStarFighter, ClassSpider, Shown::Nothing, 750,
         {ItemRecharge, ItemAcceleration, ItemLeftLauncher, ItemWeaponRange}},
        {"Battler against an equal laser: reach", kNormal, ClassBattler, ClassStarFighter, Shown::Nothing, 150,
         {ItemWeaponRange}},
        {"Battler against an equal laser seen to shield: hull", kNormal, ClassBattler, ClassStarFighter,
         Shown::Shields, 150, {ItemMaxHull, ItemAcceleration}},
        {"Battler against a longer laser: hull", kNormal, ClassBattler, ClassSpider, Shown::Nothing, 150,
         {ItemMaxHull, ItemAcceleration}},
        {"hard Battler against a longer laser: a quicker start", kHard, ClassBattler, ClassSpider, Shown::Nothing,
         150, {ItemAcceleration, ItemMaxHull}},
        {"Spider, first round", kNormal, ClassSpider, ClassStarFighter, Shown::Nothing, 200,
         {ItemWeaponRange, ItemAcceleration}},
        {"Spider against a ship that fires missiles: hull", kNormal, ClassSpider, ClassSpaceVoyager,
         Shown::Launches, 200, {ItemMaxHull, ItemMaxHull}},
        {"a level that does not shop", {false, false}, ClassStarFighter, ClassSpider, Shown::Nothing, 750, {}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewShip(1, c.foeClass);
        NewShip(2, c.shipClass);
        HangarChoices hangar(c.skill);
        if (c.shown == Shown::Hides) hangar.FoeSpecial(one, 1);
        if (c.shown == Shown::Shields) hangar.FoeSpecial(one, 2);
        if (c.shown == Shown::Launches) hangar.FoeFires(WeaponLauncher);
        EXPECT_EQ(Shop(hangar, two, one, c.money), c.bought);
    }
}

// In a match the computer that loses its ship chooses again, and not
// always the same class.
TEST(ComputerMatch, ALostShipIsChosenAgainNotAlwaysTheSame) {
    int changed = 0, rebought = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        ResetGameData();
        HeadlessPlatform behind({}, 2 * kFiveMinutes);
        ComputerPlatform front(behind);
        front.Seat(std::make_unique<ComputerPilot>(2, Level::Normal, seed));
        front.Seat(std::make_unique<FixedPilot>(1, Strategy::CloakAndClose, seed));
        struct Classes : KeyListener {
            std::vector<int16> bought;
            void KeyRead(int64_t, uint8_t) override {
                if (game.runStatus.phase == Phase::Shop &&
                    (bought.empty() || game.runStatus.round != static_cast<int>(bought.size())))
                    bought.push_back(game.Purses[2].keptClass);
            }
        } classes;
        front.ListenToKeys(&classes);
        PlayMatchOn(front);
        for (size_t r = 1; r < classes.bought.size(); ++r) {
            ++rebought;
            if (classes.bought[r] != classes.bought[r - 1]) ++changed;
        }
    }
    ASSERT_GT(rebought, 0);
    EXPECT_GT(changed, 0);
}

// Close under a shielded ship whose laser is as long as its own, the
// Voyager's shots cannot land while the other's do: it jumps clear. Not
// at the distance it fights from, not at an unshielded ship, and not
// without the energy left for the jump and two shots after it.
TEST_F(ComputerDuel, TheVoyagerJumpsClearWhenCloseUnderAShieldedLaser) {
    const struct {
        const char* name;
        int16 apart;
        bool shielded;
        int16 energy;
        bool jumps;
    } cases[] = {
        {"close under a shield", 50, true, 100, true},
        {"close, no shield", 50, false, 100, false},
        {"at its distance, under a shield", 125, true, 100, false},
        {"close under a shield, short of energy", 50, true, 45, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewShip(1, ClassStarFighter);
        NewShip(2, ClassSpaceVoyager);
        two.weaponRange = one.weaponRange;
        two.energy = c.energy;
        Place(one, int16(200 + c.apart), 200, 180);
        Place(two, 200, 200, 0);
        one.mode = c.shielded ? ModeShielded : ModeNormal;
        ComputerPilot pilot(2, Level::Hard, 0);
        pilot.DuelBegins(0);
        if (c.shielded) pilot.OpponentSpecial(2, 10);
        const std::optional<Plan> plan = pilot.DuelAct(kPollsPerTick + 1);
        EXPECT_EQ(plan && plan->act == Action::Special1, c.jumps);
    }
}

// A ship with no laser drawing slowly away, still within reach of the gun:
// a turn lays the gun on it, where the chase would thrust on past its line.
TEST_F(ComputerDuel, LaysItsGunOnAShipDrawingAwayRatherThanFlyingPast) {
    NewShip(1, ClassSpaceVoyager);
    NewShip(2, ClassSpider);
    one.rightWeapon = WeaponLauncher;  // nothing to fear on the way in
    one.speed = 1;
    Place(one, 350, 200, 0);                 // drawing away along the line
    Place(two, 200, 200, two.turningSpeed);  // a turn off that line
    ComputerPilot pilot(2, Level::Hard, 0);
    pilot.DuelAct(1);  // first sight
    for (int t = 0; t < 3; ++t) MoveShip(one);
    const std::optional<Plan> plan = pilot.DuelAct(1 + 3 * kPollsPerTick);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->act, Action::TurnRight);
}

// Closing on a ship drawing away along the gun's line, the brakes bring the
// speed down to its own, not to a stop, and not past it.
TEST_F(ComputerDuel, FollowsAShipDrawingAwayAtItsOwnSpeed) {
    NewShip(1, ClassSpaceVoyager);
    NewShip(2, ClassBattler);
    one.rightWeapon = WeaponLauncher;
    one.speed = 2;
    Place(one, 290, 200, 0);
    Place(two, 200, 200, 0);
    two.speed = 4;
    ComputerPilot pilot(2, Level::Hard, 0);
    pilot.DuelAct(1);  // first sight
    for (int t = 0; t < 3; ++t) MoveShip(one);
    const std::optional<Plan> plan = pilot.DuelAct(1 + 3 * kPollsPerTick);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->act, Action::Brake);
    EXPECT_EQ(plan->times, 2);
}

}  // namespace
}  // namespace spaceduel
