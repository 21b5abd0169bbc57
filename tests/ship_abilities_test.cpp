#include <gtest/gtest.h>

#include <functional>

#include "battle/ship_abilities.h"
#include "core/random.h"
#include "duel_fixture.h"
#include "render/ship_drawing.h"

namespace spaceduel {
namespace {

class SpecialAbilities : public DuelTest {
protected:
    // Burns draws of the game's generator until `wanted` holds for what a
    // copy of it draws next.
    static void LineUp(const std::function<bool(RandomGenerator&)>& wanted) {
        for (;;) {
            RandomGenerator probe = game.random;
            if (wanted(probe)) return;
            game.random.Next(2);
        }
    }

    // A fresh start for one case of a table: a black picture and the
    // generator as at program start.
    static void FreshPictureAndDraws() {
        OpenScreen();
        game.random = RandomGenerator{};
    }
};

TEST_F(SpecialAbilities, ConditionsAtTheirEdges) {
    struct Case {
        int16 shipClass, mode;
        int special;
        int16 energy;
        int16 energyAfter;  // the same as energy when the press is refused
    };
    const Case cases[] = {
        {1, ModeNormal, 1, 5, 0},     {1, ModeNormal, 1, 4, 4},         // Circle Maneuver
        {1, ModeStunned, 1, 5, 0},
        {1, ModeNormal, 2, 20, 0},    {1, ModeNormal, 2, 19, 19},       // Plasma Shield
        {1, ModeStunned, 2, 99, 99},  {1, ModeShielded, 2, 99, 99},
        {1, 11, 2, 99, 99},           {1, 11, 1, 5, 0},                 // disguised as a Star Fighter
        {2, ModeNormal, 1, 30, 0},    {2, ModeNormal, 1, 29, 29},       // Hyper Space Jump
        {2, ModeNormal, 2, 20, 0},    {2, ModeNormal, 2, 19, 19},       // Change Shape
        {2, ModeStunned, 2, 99, 99},  {2, 13, 2, 99, 99},               // no disguise over a disguise
        {3, ModeNormal, 1, 1, 0},     {3, ModeNormal, 1, 0, 0},         // Attack Maneuver
        {3, ModeNormal, 2, 1, 0},     {3, ModeNormal, 2, 0, 0},         // Escape Maneuver
        {3, 13, 1, 1, 0},             {3, 13, 2, 1, 0},                 // disguised as a Battler
        {4, ModeNormal, 1, 41, 1},    {4, ModeNormal, 1, 40, 40},       // Disappear: more than 40
        {4, ModeRegenerating, 1, 99, 99}, {4, 14, 1, 99, 99},
        {4, ModeStunned, 1, 41, 1},   {4, ModeCloaked, 1, 99, 59},
        {4, ModeNormal, 2, 61, 1},    {4, ModeNormal, 2, 60, 60},       // Regeneration: more than 60
        {4, ModeCloaked, 2, 99, 99},  {4, 14, 2, 99, 99},
        {4, ModeRegenerating, 2, 99, 39},
        {1, ModeNormal, 3, 99, 99},                                     // no third special
    };
    for (const Case& c : cases) {
        HeadlessPlatform p;
        PlatformInstall use(p);
        FreshPictureAndDraws();
        NewShip(1, c.shipClass);
        one.mode = c.mode;
        one.energy = c.energy;
        one.speed = 2;
        UseSpecial(one, c.special);
        const std::string what = "class " + std::to_string(c.shipClass) + " mode " + std::to_string(c.mode) +
                                 " special " + std::to_string(c.special) + " energy " + std::to_string(c.energy);
        EXPECT_EQ(one.energy, c.energyAfter) << what;
        if (c.energyAfter == c.energy) {
            // Refused: nothing paid, drawn, sounded or drawn at random.
            EXPECT_EQ(one.mode, c.mode) << what;
            EXPECT_TRUE(p.ToneLog().empty()) << what;
            EXPECT_EQ(game.random.seed, 0u) << what;
            EXPECT_EQ(p.NowMs(), 0) << what;
            EXPECT_EQ(CountLit(0, 0, 639, 479), 0) << what;
        }
    }
}

TEST_F(SpecialAbilities, PlasmaShieldSavesAndChangesTheColours) {
    one.energy = 50;
    UseSpecial(one, 2);
    EXPECT_EQ(one.mode, ModeShielded);
    EXPECT_EQ(one.modeTimer, 20);
    EXPECT_EQ(one.firstColour, 15);
    EXPECT_EQ(one.secondColour, 9);
    EXPECT_EQ(one.weaponColour, 14);
    EXPECT_EQ(one.savedFirstColour, 4);
    EXPECT_EQ(one.savedSecondColour, 12);
    EXPECT_EQ(one.savedWeaponColour, 7);
    EXPECT_EQ(CountColour(351, 430, 639, 430, 4), 30);  // the gauge was redrawn
}

TEST_F(SpecialAbilities, CircleManeuverTurnsUntilTheDrawStops) {
    // A fresh generator's first draw is always 0 (seed 1 times n is below
    // 2^32), so a spin on it makes exactly one turn.
    const std::pair<int16, int16> oneTurn[] = {{350, 5}, {345, 360}, {0, 15}};
    for (auto [from, to] : oneTurn) {
        HeadlessPlatform p;
        PlatformInstall use(p);
        FreshPictureAndDraws();
        one.heading = from;
        one.energy = 5;
        UseSpecial(one, 1);
        EXPECT_EQ(one.heading, to) << from;
        EXPECT_EQ(p.NowMs(), 5);
    }

    // A longer spin: k turns of 15 degrees from 0, k counted on a copy of the
    // generator, 5 ms after each.
    HeadlessPlatform p;
    PlatformInstall use(p);
    FreshPictureAndDraws();
    LineUp([](RandomGenerator& q) {
        int k = 1;
        while (q.Next(20) != 0) ++k;
        return k >= 3 && k <= 24;
    });
    RandomGenerator oracle = game.random;
    int turns = 1;
    while (oracle.Next(20) != 0) ++turns;
    one.heading = 0;
    one.energy = 5;
    UseSpecial(one, 1);
    EXPECT_EQ(one.heading, 15 * turns);
    EXPECT_EQ(p.NowMs(), 5 * turns);
    EXPECT_EQ(game.random.seed, oracle.seed);
}

TEST_F(SpecialAbilities, HyperSpaceJumpLandsOnADrawnPlaceAtRest) {
    // Rings: 25 colour draws, then the place (x by 10 from 10, y by 10 from
    // 10), then 25 colour draws. The motion step moves 3 px along heading 0.
    for (bool onTheEdge : {false, true}) {
        HeadlessPlatform p;
        PlatformInstall use(p);
        FreshPictureAndDraws();
        NewShip(1, ClassSpaceVoyager);
        one.energy = 40;
        one.speed = 3;
        one.heading = 0;
        if (onTheEdge) {
            LineUp([](RandomGenerator& q) {
                for (int i = 0; i < 25; ++i) q.Next(15);
                return q.Next(60) == 0;  // x 10, left of the arena
            });
        }
        RandomGenerator oracle = game.random;
        for (int i = 0; i < 25; ++i) oracle.Next(15);
        const double x = 10 + 10 * oracle.Next(60);
        const double y = 10 + 10 * oracle.Next(40);
        for (int i = 0; i < 25; ++i) oracle.Next(15);

        UseSpecial(one, 1);
        const double wantX = x + 3 < 20 ? x + 3 + 600 : x + 3;  // 13 wraps to 613
        const double wantY = y < 20 ? y + 400 : y;
        EXPECT_DOUBLE_EQ(one.exactX, wantX);
        EXPECT_DOUBLE_EQ(one.exactY, wantY);
        EXPECT_EQ(one.x, static_cast<int16>(wantX));
        EXPECT_EQ(one.speed, 0);
        EXPECT_EQ(one.energy, 10);
        EXPECT_EQ(game.random.seed, oracle.seed);
        EXPECT_EQ(p.NowMs(), 50);  // fifty rings of 1 ms
        if (onTheEdge) {
            EXPECT_DOUBLE_EQ(one.exactX, 613);
        }
        // The old place is empty; the ship shows at the new one.
        int litOld = 0, litNew = 0;
        for (int dy = -13; dy <= 13; ++dy)
            for (int dx = -13; dx <= 13; ++dx) {
                litOld += Screen().PixelAt(500 + dx, 300 + dy) != 0;
                litNew += Screen().PixelAt(one.x + dx, one.y + dy) != 0;
            }
        EXPECT_EQ(litOld, 0);
        EXPECT_GT(litNew, 0);
    }
}

TEST_F(SpecialAbilities, ChangeShapeDisguisesAsOneOfThreeClasses) {
    const int16 shown[3] = {1, 3, 4};
    for (int r = 0; r < 3; ++r) {
        HeadlessPlatform p;
        PlatformInstall use(p);
        FreshPictureAndDraws();
        NewShip(1, ClassSpaceVoyager);
        one.energy = 25;
        LineUp([r](RandomGenerator& q) { return q.Next(3) == r; });
        UseSpecial(one, 2);
        EXPECT_EQ(one.shipClass, shown[r]);
        EXPECT_EQ(one.mode, 10 + shown[r]);
        EXPECT_EQ(one.modeTimer, 100);
        EXPECT_EQ(one.energy, 5);
        EXPECT_EQ(one.firstColour, 8);
        EXPECT_EQ(one.secondColour, 8);
        EXPECT_EQ(one.weaponColour, 8);
        EXPECT_EQ(one.savedFirstColour, 4);
        EXPECT_EQ(one.savedSecondColour, 12);
        EXPECT_EQ(one.savedWeaponColour, 7);
    }
}

TEST_F(SpecialAbilities, BattlerManeuversBurnEnergyStepByStep) {
    // Steps until a 1-in-10 draw stops them or the energy is gone, counted
    // on a copy of the generator; 5 px each along heading 90.
    for (int special : {1, 2}) {
        for (int16 energy : {1, 4, 60}) {
            HeadlessPlatform p;
            PlatformInstall use(p);
            FreshPictureAndDraws();
            NewShip(1, ClassBattler);
            one.speed = 5;
            one.energy = energy;
            LineUp([](RandomGenerator& q) { return q.Next(10) != 0 && q.Next(10) != 0 && q.Next(10) != 0; });
            RandomGenerator oracle = game.random;
            int steps = 0;
            for (int left = energy;;) {
                ++steps;
                --left;
                if (oracle.Next(10) == 0 || left <= 0) break;
            }
            UseSpecial(one, special);
            const int dir = special == 1 ? -1 : 1;  // escape runs backwards, down the screen
            EXPECT_DOUBLE_EQ(one.exactY, 300 + dir * 5 * steps) << special << " " << energy;
            EXPECT_EQ(one.energy, energy - steps);
            EXPECT_EQ(one.speed, 5);  // the escape gives its speed back
            EXPECT_EQ(game.random.seed, oracle.seed);
            if (energy == 4) {
                EXPECT_EQ(steps, 4);  // three draws off 0, then the tank is empty
            }
        }
    }
}

TEST_F(SpecialAbilities, BattlerAtRestStillDrainsEnergy) {
    NewShip(1, ClassBattler);
    one.energy = 1;
    UseSpecial(one, 1);
    EXPECT_EQ(one.energy, 0);
    EXPECT_EQ(one.x, 500);
    EXPECT_EQ(one.y, 300);
    EXPECT_EQ(CountColour(350, 430, 351, 430, 4), 2);  // the gauge now shows 0
}

TEST_F(SpecialAbilities, DisappearFallsSilentAndVanishes) {
    NewShip(1, ClassSpider);
    one.energy = 125;
    DrawShip(one);
    UseSpecial(one, 1);
    std::vector<ToneEvent> want;
    int64_t t = 0;
    for (int n = 100; n >= 5; --n) want.push_back({t++, 10 * n});  // 1000 down to 50 Hz
    want.push_back({t, 0});
    EXPECT_EQ(pf.ToneLog(), want);
    EXPECT_EQ(one.mode, ModeCloaked);
    EXPECT_EQ(one.modeTimer, 100);
    EXPECT_EQ(CountLit(487, 287, 513, 313), 0);
}

TEST_F(SpecialAbilities, RegenerationRisesAndSwells) {
    NewShip(1, ClassSpider);
    one.energy = 125;
    one.heading = 0;
    UseSpecial(one, 2);
    std::vector<ToneEvent> want;
    int64_t t = 0;
    for (int n = 5; n <= 100; ++n) want.push_back({t++, 10 * n});  // 50 up to 1000 Hz
    want.push_back({t, 0});
    EXPECT_EQ(pf.ToneLog(), want);
    EXPECT_EQ(one.mode, ModeRegenerating);
    EXPECT_EQ(one.modeTimer, 100);
    EXPECT_EQ(Screen().PixelAt(509, 300), 12);  // the ring of radius 9 in the second colour
}

TEST_F(SpecialAbilities, ModeTimerCountsDownThenEndsTheMode) {
    one.mode = ModeShielded;
    one.modeTimer = 2;
    StepModeTimer(one);
    EXPECT_EQ(one.modeTimer, 1);
    EXPECT_EQ(one.mode, ModeShielded);
    EXPECT_EQ(CountLit(0, 0, 639, 479), 0);  // nothing drawn while it runs

    struct Case {
        int16 shipClass, mode;
        int16 wantClass;
        int16 wantFirst;  // the colour the ship ends with
    };
    // The ship now shows 5 / 13 / 6; its saved colours are 4 / 12 / 7.
    const Case cases[] = {
        {1, ModeShielded, 1, 4},
        {1, ModeDisguised + 1, 2, 4},
        {3, ModeDisguised + 3, 2, 4},
        {4, ModeDisguised + 4, 2, 4},
        // These never changed the colours: the ones shown are the player's
        // own and the saved ones may be stale.
        {4, ModeCloaked, 4, 5},
        {4, ModeRegenerating, 4, 5},
        {1, ModeStunned, 1, 5},
    };
    for (const Case& c : cases) {
        HeadlessPlatform p;
        PlatformInstall use(p);
        FreshPictureAndDraws();
        one.shipClass = c.shipClass;
        one.mode = c.mode;
        one.modeTimer = 1;
        one.firstColour = 5;
        one.secondColour = 13;
        one.weaponColour = 6;
        one.savedFirstColour = 4;
        one.savedSecondColour = 12;
        one.savedWeaponColour = 7;
        StepModeTimer(one);
        EXPECT_EQ(one.mode, ModeNormal) << c.mode;
        EXPECT_EQ(one.modeTimer, 0);
        EXPECT_EQ(one.shipClass, c.wantClass) << c.mode;
        EXPECT_EQ(one.firstColour, c.wantFirst) << c.mode;
        EXPECT_EQ(one.secondColour, c.wantFirst == 4 ? 12 : 13) << c.mode;
        EXPECT_EQ(one.weaponColour, c.wantFirst == 4 ? 7 : 6) << c.mode;
        // Drawn at once where it now is, a cloaked ship included.
        EXPECT_GT(CountLit(487, 287, 513, 313), 0) << c.mode;
    }
}

}  // namespace
}  // namespace spaceduel
