#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "battle/battle_gauges.h"
#include "battle/battle_loop.h"
#include "core/key_codes.h"
#include "core/random.h"
#include "duel_fixture.h"
#include "recording_platform.h"
#include "render/polar_point.h"
#include "render/ship_drawing.h"
#include "screen_compare.h"

namespace spaceduel {
namespace {

// Alt+W hands over 0 and then 17, the very code of Ctrl-Q.
constexpr uint8_t kScanAltW = 17;

// Every field of a ship, to compare whole records.
auto Fields(const Ship& s) {
    return std::make_tuple(s.playerFlag, s.shipClass, s.firstColour, s.secondColour, s.weaponColour, s.hull,
                           s.rightWeapon, s.leftWeapon, s.weaponRange, s.maxHull, s.engineSpeed, s.energy,
                           s.maxEnergy, s.recharge, s.turningSpeed, s.acceleration, s.breaksSpeed, s.x, s.y,
                           s.heading, s.exactX, s.exactY, s.speed, s.missileX, s.missileY, s.missileLife, s.futonX,
                           s.futonY, s.futonLife, s.mode, s.savedFirstColour, s.savedSecondColour,
                           s.savedWeaponColour, s.modeTimer);
}

// What a key could change outside the picture: both ships, both purses, the
// duel's globals and the generator.
auto Everything(const GameState& g) {
    return std::tuple(Fields(g.Players[1]), Fields(g.Players[2]), g.Purses[1].money, g.Purses[1].keptClass,
                      g.Purses[2].money, g.Purses[2].keptClass, g.scratchCounter, g.lastKey, g.quitFlag,
                      g.pollCounter, g.thousandCounter, g.random.seed, g.runStatus.phase, g.runStatus.round);
}

class BattleLoop : public DuelTest {};

TEST_F(BattleLoop, ReplayExampleDrawsStarThenLaser) {
    // The battle half of the replay example: the 0 of PgUp is read at poll
    // 5000, its 73 at poll 5001; the first tick came at poll 3000.
    pf.PushKeys({kExtendedPrefix, kScanPgUp}, 5000);
    RunToEndOfScript();

    // The same draws on a generator of our own: the tick's star test, and
    // the three draws of a star if it came up, then the laser's sound and
    // its ten samples over weaponRange 100.
    RandomGenerator oracle;
    if (oracle.Next(10) == 0) {
        oracle.Next(600);
        oracle.Next(400);
        oracle.Next(2);
    }
    oracle.Next(3);
    for (int i = 0; i < 10; ++i) oracle.Next(100);
    EXPECT_EQ(game.random.seed, oracle.seed);
    EXPECT_EQ(game.random.seed, 256513635u);  // the replay example's end state
    EXPECT_EQ(pf.Polls(), 5001);
    EXPECT_EQ(game.lastKey, kScanPgUp);
    EXPECT_EQ(one.energy, 90);  // the tick's recharge was capped at 100
    EXPECT_EQ(two.hull, 100);   // far out of reach
}

TEST_F(BattleLoop, SetUpClearsAndDrawsTheArena) {
    Screen().SetFillColour(5);
    Screen().FillBox(0, 0, 639, 479);
    RunToEndOfScript();  // no keys: the first poll ends the run
    EXPECT_EQ(pf.Polls(), 0);
    EXPECT_EQ(game.pollCounter, 1);
    EXPECT_EQ(game.thousandCounter, 0);
    EXPECT_EQ(CountColour(0, 0, 639, 479, 5), 0);
    EXPECT_GT(CountLit(487, 287, 513, 313), 0);  // player 1's ship
    EXPECT_GT(CountLit(87, 87, 113, 113), 0);    // player 2's ship
    EXPECT_EQ(CountColour(351, 430, 450, 430, 4), 100);
    EXPECT_EQ(CountColour(200, 430, 299, 430, 4), 100);
    EXPECT_EQ(CountColour(351, 436, 450, 439, 7), 400);
    EXPECT_EQ(CountColour(200, 436, 299, 439, 7), 400);
}

TEST_F(BattleLoop, TurnsWrapAtBothEnds) {
    struct Case {
        uint8_t code;
        int player;
        int16 from, to;
    };
    const Case cases[] = {
        {kScanLeft, 1, 345, 360},  // left: 360 itself stays
        {kScanLeft, 1, 350, 5},
        {kScanLeft, 1, 360, 15},
        {kScanRight, 1, 10, 355},  // right
        {kScanRight, 1, 15, 0},
        {'a', 2, 350, 5},
        {'d', 2, 10, 355},
        {'K', 1, 90, 105},  // the capital letters share the scan codes
        {'M', 1, 90, 75},
    };
    for (const Case& c : cases) {
        game.Players[c.player].heading = c.from;
        ActOnBattleKey(c.code);
        EXPECT_EQ(game.Players[c.player].heading, c.to) << int(c.code) << " from " << c.from;
    }
}

TEST_F(BattleLoop, ThrustAndBrakeStayWithinTheirLimits) {
    for (Ship* s : {&one, &two}) {
        s->engineSpeed = 3;
        s->acceleration = 2;
        s->breaksSpeed = 2;
    }
    const uint8_t thrust[] = {kScanUp, 'w'}, brake[] = {kScanDown, 'x'};
    for (int p = 0; p < 2; ++p) {
        Ship& s = game.Players[p + 1];
        ActOnBattleKey(thrust[p]);
        EXPECT_EQ(s.speed, 2);
        ActOnBattleKey(thrust[p]);
        EXPECT_EQ(s.speed, 3);  // not 4
        ActOnBattleKey(brake[p]);
        EXPECT_EQ(s.speed, 1);
        ActOnBattleKey(brake[p]);
        EXPECT_EQ(s.speed, 0);  // not -1
    }
}

TEST_F(BattleLoop, KeysWithoutAnActionDoNothing) {
    const auto before = Everything(game);
    const std::vector<uint8_t> picture = Screen().Pixels();
    // 74, 76, 78 and 82 sit among the players' scan codes but belong to no
    // key of the duel.
    const uint8_t codes[] = {kExtendedPrefix, kEnter, kEsc, kSpace, 'A', 'C', 'D', 'E', 'W', 'X', 'Z', 'b',
                             74, 76, 78, 82};
    for (uint8_t code : codes) ActOnBattleKey(code);
    EXPECT_EQ(Everything(game), before);  // ships, purses, globals and the generator alike
    EXPECT_EQ(Screen().Pixels(), picture);
    EXPECT_TRUE(pf.ToneLog().empty());
    EXPECT_EQ(pf.NowMs(), 0);
}

TEST_F(BattleLoop, StunnedShipKeepsOnlyItsSpecials) {
    one.mode = ModeStunned;
    one.modeTimer = 50;
    one.leftWeapon = WeaponLauncher;
    const uint8_t steeringAndFire[] = {kScanRight, kScanLeft, kScanUp, kScanDown, kScanPgUp, kScanHome, 'I', 'G'};
    for (uint8_t code : steeringAndFire) ActOnBattleKey(code);
    EXPECT_EQ(one.heading, 90);
    EXPECT_EQ(one.speed, 0);
    EXPECT_EQ(one.energy, 100);
    EXPECT_EQ(one.missileLife, -1);
    EXPECT_TRUE(pf.ToneLog().empty());

    ActOnBattleKey('w');  // the other player is not held up
    EXPECT_EQ(two.speed, 1);

    ActOnBattleKey(kScanPgDn);  // Circle Maneuver still works
    EXPECT_EQ(one.energy, 95);
    EXPECT_NE(one.heading, 90);
    EXPECT_EQ(one.mode, ModeStunned);
}

TEST_F(BattleLoop, EachPlayerFiresAndUsesSpecialsOnOwnKeys) {
    struct Case {
        uint8_t code;
        int player;
        int16 energyAfter;
    };
    // Right mounts hold lasers (10), left mounts futons (100); special 1 of
    // a Star Fighter costs 5, special 2 20.
    const Case cases[] = {
        {kScanPgUp, 1, 190}, {kScanHome, 1, 100}, {kScanPgDn, 1, 195}, {kScanEnd, 1, 180},
        {'e', 2, 190}, {'q', 2, 100}, {'c', 2, 195}, {'z', 2, 180},
        {'I', 1, 190}, {'O', 1, 180},
    };
    for (const Case& c : cases) {
        for (Ship* s : {&one, &two}) {
            s->energy = s->maxEnergy = 200;
            s->leftWeapon = WeaponFuton;
            s->futonLife = -1;
            s->mode = ModeNormal;
        }
        ActOnBattleKey(c.code);
        EXPECT_EQ(game.Players[c.player].energy, c.energyAfter) << int(c.code);
        EXPECT_EQ(game.Players[3 - c.player].energy, 200) << int(c.code);
    }
}

TEST_F(BattleLoop, FirstTickAtTheThreeThousandthPoll) {
    // The recharge of 1 shows each tick; Ctrl-Q ends the duel at a chosen
    // poll. The tick of a poll runs before its key test.
    const std::pair<int, int16> cases[] = {{2999, 50}, {3000, 51}, {5999, 51}, {6000, 52}, {9000, 53}};
    for (auto [poll, energy] : cases) {
        HeadlessPlatform p;
        PlatformInstall use(p);
        game.random = RandomGenerator{};
        game.quitFlag = false;
        NewShip(1, ClassStarFighter);
        one.energy = 50;
        p.PushKeys({kCtrlQ}, poll);
        RunBattle();
        EXPECT_EQ(p.Polls(), poll);
        EXPECT_EQ(one.energy, energy) << poll;
    }
}

TEST_F(BattleLoop, CtrlQEndsTheDuelAndKeepsBothShips) {
    pf.PushKeys({kCtrlQ}, 4321);
    RunBattle();
    EXPECT_TRUE(game.quitFlag);
    EXPECT_EQ(pf.Polls(), 4321);
    EXPECT_EQ(game.pollCounter, 321);
    EXPECT_EQ(game.thousandCounter, 1);
    EXPECT_EQ(game.Purses[1].keptClass, ClassStarFighter);
    EXPECT_EQ(game.Purses[2].keptClass, ClassStarFighter);
}

TEST_F(BattleLoop, AltWQuitsThroughItsScanCode) {
    pf.PushKeys({kExtendedPrefix, kScanAltW}, 10);
    RunBattle();
    EXPECT_TRUE(game.quitFlag);
    EXPECT_EQ(pf.Polls(), 11);
}

TEST_F(BattleLoop, ExtendedKeyPrefixCostsAPollOfItsOwn) {
    pf.PushKeys({kExtendedPrefix, kScanUp}, 10);
    RunToEndOfScript();
    EXPECT_EQ(pf.Polls(), 11);  // the 0 at poll 10, the 72 at poll 11
    EXPECT_EQ(one.speed, 1);
}

TEST_F(BattleLoop, ExtendedKeyPrefixAloneRedrawsBothShips) {
    // The 0 is handled like any key: both ships are erased and drawn again
    // round it. To leave something for it to wipe, player 1's missile hits in
    // the tick of poll 3000, and while the hit waits a stray pixel goes into
    // a blank corner of each ship's square. The ships are at rest, so nothing
    // else in the duel draws them again before the 0 read in that same poll;
    // the script ends at the next poll.
    RecordingPlatform rec;
    PlatformInstall use(rec);
    one.missileX = 100;
    one.missileY = 80;
    one.missileLife = 100;
    const Pixel strays[] = {{one.x - kShipReach, one.y + kShipReach}, {two.x + kShipReach, two.y + kShipReach}};
    for (int p = 1; p <= 2; ++p) {
        const Pixel at = strays[p - 1];
        ASSERT_EQ(Picture([&] { DrawShip(game.Players[p]); }).PixelAt(at.x, at.y), 0) << p;
    }
    int planted = 0;
    rec.atEveryWait = [&] {
        if (planted++ > 0) return;
        for (const Pixel& at : strays) Screen().SetPixel(at.x, at.y, 5);
    };
    rec.PushKeys({kExtendedPrefix}, 3000);
    RunToEndOfScript();

    ASSERT_GT(planted, 0);     // the hit came
    EXPECT_EQ(two.hull, 70);   // and the duel went on
    EXPECT_EQ(rec.Polls(), 3000);
    EXPECT_EQ(game.lastKey, kExtendedPrefix);
    for (int p = 1; p <= 2; ++p) EXPECT_EQ(ShipDifferences(game.Players[p]), 0) << p;
}

TEST_F(BattleLoop, ShipDestroyedInATickFliesOnUntilAKey) {
    // Player 1's missile 20 px above player 2's centre: the first step brings
    // it to 15 px, a hit of 30 on a hull of 30, at the tick of poll 3000.
    one.missileX = 100;
    one.missileY = 80;
    one.missileLife = 100;
    two.hull = 30;
    one.energy = 50;
    pf.PushKeys({'W'}, 7000);
    RunBattle();  // ends at the key, not at the hit
    EXPECT_EQ(pf.Polls(), 7000);
    EXPECT_EQ(two.hull, 0);
    EXPECT_EQ(one.energy, 52);  // ticks at 3000 and 6000
    EXPECT_EQ(game.Purses[2].keptClass, ClassNone);
    EXPECT_EQ(game.Purses[1].keptClass, ClassStarFighter);
    EXPECT_FALSE(game.quitFlag);
}

TEST_F(BattleLoop, BothDestroyedLoseBothClasses) {
    one.hull = 0;
    two.hull = -20;
    pf.PushKeys({'W'}, 1);
    RunBattle();
    EXPECT_EQ(game.Purses[1].keptClass, ClassNone);
    EXPECT_EQ(game.Purses[2].keptClass, ClassNone);
}

TEST_F(BattleLoop, LaserShotThatDestroysEndsTheDuel) {
    // Player 2 sits where every sample of a weaponRange 1 laser lands, 31 px
    // ahead of player 1's right mount (509, 305): ten hits of 5 on a hull of 50.
    one.weaponRange = 1;
    Place(two, 509, 274, 270);
    two.hull = 50;
    pf.PushKeys({0, 73}, 100);
    pf.PushKeys({'W'}, 200);  // never reached
    RunBattle();
    EXPECT_EQ(two.hull, 0);
    EXPECT_EQ(pf.Polls(), 101);
    EXPECT_EQ(pf.KeysLeft(), 1u);
    EXPECT_EQ(game.Purses[2].keptClass, ClassNone);
    EXPECT_EQ(game.Purses[1].keptClass, ClassStarFighter);
}

TEST_F(BattleLoop, TickDrawsForRegenerationOnlyWhileRegenerating) {
    // Player 2 regenerates: its draw comes first, then the star's.
    two.mode = ModeRegenerating;
    two.modeTimer = 50;
    two.hull = 0;  // destroyed, but a point back keeps it in the duel
    for (;;) {
        RandomGenerator probe = game.random;
        if (probe.Next(10) == 0) break;
        game.random.Next(2);
    }
    RandomGenerator oracle = game.random;
    oracle.Next(10);  // the 0 that mends a point
    if (oracle.Next(10) == 0) {
        const int x = 20 + oracle.Next(600);
        const int y = 20 + oracle.Next(400);
        const int c = 7 + 8 * oracle.Next(2);
        BattleTick();
        EXPECT_EQ(Screen().PixelAt(x, y), c);
    } else {
        BattleTick();
    }
    EXPECT_EQ(game.random.seed, oracle.seed);
    EXPECT_EQ(two.hull, 1);
    EXPECT_EQ(Screen().PixelAt(299, 437), 7);  // the hull bar was redrawn
    EXPECT_EQ(two.modeTimer, 49);
}

TEST_F(BattleLoop, RegenerationStopsAtMaxHull) {
    one.mode = ModeRegenerating;
    one.modeTimer = 50;
    one.hull = one.maxHull;
    BattleTick();  // a fresh generator draws 0 first: a point, taken back at once
    EXPECT_EQ(one.hull, 100);
    EXPECT_EQ(CountLit(350, 435, 639, 440), 0);  // no hull bars drawn
}

TEST_F(BattleLoop, StarsAreGreyOrWhiteDotsInTheArena) {
    // Many ticks, each with a 1-in-10 star; the generator copy says where.
    RandomGenerator oracle = game.random;
    int stars = 0;
    for (int tick = 0; tick < 300; ++tick) {
        int x = -1, y = -1, c = -1;
        if (oracle.Next(10) == 0) {
            x = 20 + oracle.Next(600);
            y = 20 + oracle.Next(400);
            c = 7 + 8 * oracle.Next(2);
            ++stars;
        }
        BattleTick();
        if (c >= 0) {
            EXPECT_EQ(Screen().PixelAt(x, y), c);
            EXPECT_TRUE(x >= 20 && x <= 619 && y >= 20 && y <= 419);
        }
    }
    EXPECT_EQ(game.random.seed, oracle.seed);
    EXPECT_GT(stars, 0);
}

TEST_F(BattleLoop, IdleTicksAreThePlainTicksWhereNoShipWouldChange) {
    // One field off a resting ship at a time: the idle ticks must be told
    // apart from any tick that would change a ship, and where idle, give the
    // pixels and draws of the plain ticks, however many of them run.
    struct Case {
        const char* what;
        void (*set)(Ship&);
        bool idle;
    };
    const Case cases[] = {
        {"at rest, energy full", [](Ship&) {}, true},
        {"no recharge, energy below full", [](Ship& s) { s.energy = 40, s.recharge = 0; }, true},
        {"energy above full, capped back", [](Ship& s) { s.energy = 120, s.recharge = 0; }, false},
        {"energy one below full", [](Ship& s) { s.energy = s.maxEnergy - 1; }, false},
        {"a recharge that wraps", [](Ship& s) { s.energy = s.maxEnergy = 32767, s.recharge = 1; }, false},
        {"a draining recharge", [](Ship& s) { s.recharge = -1; }, false},
        {"under way", [](Ship& s) { s.speed = 1; }, false},
        {"a speed below 0 does not move", [](Ship& s) { s.speed = -3; }, true},
        {"a missile in its last step", [](Ship& s) { s.missileX = 300, s.missileY = 200, s.missileLife = 0; }, false},
        {"no missile", [](Ship& s) { s.missileLife = -1; }, true},
        {"a futon in flight", [](Ship& s) { s.futonX = 300, s.futonY = 300, s.futonLife = 1; }, false},
        {"a spent futon", [](Ship& s) { s.futonLife = 0; }, true},
        {"stunned", [](Ship& s) { s.mode = ModeStunned, s.modeTimer = 9; }, false},
        {"shielded", [](Ship& s) { s.mode = ModeShielded, s.modeTimer = 9; }, false},
        {"regenerating at full hull", [](Ship& s) { s.mode = ModeRegenerating, s.modeTimer = 9; }, false},
        {"destroyed", [](Ship& s) { s.hull = -5; }, true},
    };
    for (const Case& c : cases) {
        for (int player = 1; player <= 2; ++player) {
            for (const bool linesDrawn : {true, false}) {
                for (const int ticks : {0, 1, 2, 5, 37}) {
                    SCOPED_TRACE(testing::Message() << c.what << ", player " << player << ", " << ticks << " ticks"
                                                    << (linesDrawn ? "" : ", energy lines not drawn yet"));
                    const auto start = [&] {
                        NewShip(1, 1);
                        NewShip(2, 1);
                        one.missileLife = two.missileLife = -1;
                        one.futonLife = two.futonLife = 0;
                        c.set(game.Players[player]);
                        Screen().Clear();
                        game.random.seed = 0x5eed0000u + static_cast<uint32_t>(ticks);
                        DrawShip(one);
                        DrawShip(two);
                        if (linesDrawn) DrawEnergyLines();
                    };
                    start();
                    EXPECT_EQ(TickIdle(), c.idle);
                    if (!c.idle) continue;
                    const auto before = std::tuple(Fields(one), Fields(two));
                    for (int i = 0; i < ticks; ++i) BattleTick();
                    EXPECT_EQ(std::tuple(Fields(one), Fields(two)), before);
                    const auto plain = Everything(game);
                    const std::vector<uint8_t> plainPicture = Screen().Pixels();

                    start();
                    IdleTicks(ticks);
                    EXPECT_EQ(Everything(game), plain);
                    EXPECT_TRUE(Screen().Pixels() == plainPicture);
                }
            }
        }
    }
}

TEST_F(BattleLoop, StunLastsFiftyTicksAndShieldTwenty) {
    two.mode = ModeStunned;
    two.modeTimer = 100;
    one.mode = ModeShielded;
    one.modeTimer = 20;
    one.firstColour = 15;
    two.firstColour = 3;
    two.savedFirstColour = 9;  // stale: a stun must not bring it back
    for (int tick = 1; tick <= 50; ++tick) {
        BattleTick();
        EXPECT_EQ(one.mode, tick < 20 ? ModeShielded : ModeNormal) << tick;
        EXPECT_EQ(two.mode, tick < 50 ? ModeStunned : ModeNormal) << tick;
    }
    EXPECT_EQ(two.modeTimer, 0);
    EXPECT_EQ(one.firstColour, 4);  // the shield gave back the saved colour
    EXPECT_EQ(two.firstColour, 3);
}

TEST_F(BattleLoop, TickMovesOnlyShipsUnderWay) {
    one.speed = 5;
    two.speed = 0;
    one.energy = 99;
    two.energy = 95;
    two.recharge = 7;
    BattleTick();
    EXPECT_EQ(one.y, 295);
    EXPECT_EQ(two.y, 100);
    EXPECT_EQ(one.energy, 100);
    EXPECT_EQ(two.energy, 100);  // capped at maxEnergy
    EXPECT_EQ(game.thousandCounter, 0);
    EXPECT_EQ(CountColour(351, 430, 450, 430, 4), 100);
}

TEST_F(BattleLoop, ProjectilesStepInTheirOrder) {
    // Both missiles and both futons in flight, far from their targets: each
    // takes one step per tick.
    one.missileX = 300, one.missileY = 200, one.missileLife = 100;
    two.missileX = 300, two.missileY = 250, two.missileLife = 100;
    one.futonX = 300, one.futonY = 300, one.futonLife = 100;
    two.futonX = 300, two.futonY = 350, two.futonLife = 100;
    BattleTick();
    EXPECT_EQ(one.missileLife, 99);
    EXPECT_EQ(two.missileLife, 99);
    EXPECT_EQ(one.futonLife, 99);
    EXPECT_EQ(two.futonLife, 99);
    EXPECT_EQ(one.missileX, 295);  // towards player 2 at (100, 100): the larger gap is 200 in x
    EXPECT_EQ(one.missileY, 200);
    EXPECT_EQ(two.futonX, 310);    // towards player 1 at (500, 300)
}

TEST_F(BattleLoop, ProjectilesHitInTheirOrder) {
    // Each projectile one step short of its target, so all four hit in this
    // tick; the flash tells who was hit: yellow for player 2, red for player 1.
    // The order is player 1's missile, player 2's missile, player 1's futon,
    // player 2's futon.
    RecordingPlatform rec;
    PlatformInstall use(rec);
    one.missileX = 100, one.missileY = 125, one.missileLife = 100;  // 5 up to (100, 120): 20 px from player 2
    two.missileX = 500, two.missileY = 325, two.missileLife = 100;  // 5 up to (500, 320): 20 px from player 1
    one.futonX = 100, one.futonY = 130, one.futonLife = 100;        // 10 up to (100, 120)
    two.futonX = 500, two.futonY = 330, two.futonLife = 100;        // 10 up to (500, 320)
    BattleTick();
    EXPECT_EQ(rec.backdrops, (std::vector<int>{14, 0, 4, 0, 14, 0, 4, 0}));
    EXPECT_EQ(one.hull, 100 - 30 - 50);
    EXPECT_EQ(two.hull, 100 - 30 - 50);
}

}  // namespace
}  // namespace spaceduel
