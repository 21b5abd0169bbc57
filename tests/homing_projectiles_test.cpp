#include <gtest/gtest.h>

#include <string>

#include "battle/homing_projectiles.h"
#include "duel_fixture.h"
#include "recording_platform.h"

namespace spaceduel {
namespace {

class HomingProjectiles : public DuelTest {
protected:
    // Player 1's missile (or futon) at a place with a life, chasing player 2.
    void Launch(ProjectileKind kind, int16 x, int16 y, int16 life = 100) {
        if (kind == ProjectileMissile) {
            one.missileX = x, one.missileY = y, one.missileLife = life;
        } else {
            one.futonX = x, one.futonY = y, one.futonLife = life;
        }
    }
};

TEST_F(HomingProjectiles, StaircaseClosesTheLargerGap) {
    struct Case {
        ProjectileKind kind;
        double tx, ty;
        int16 wantX, wantY;
    };
    const Case cases[] = {
        {ProjectileMissile, 400, 300, 305, 300},  // straight right: along x only
        {ProjectileMissile, 200, 300, 295, 300},
        {ProjectileMissile, 350, 350, 305, 300},  // a tie goes along x
        {ProjectileMissile, 250, 250, 295, 300},
        {ProjectileMissile, 330, 400, 300, 305},  // larger gap in y
        {ProjectileMissile, 301, 100, 300, 295},
        {ProjectileFuton, 400, 390, 310, 300},
        {ProjectileFuton, 300, 200.5, 300, 290},
    };
    for (const Case& c : cases) {
        Launch(c.kind, 300, 300);
        two.exactX = c.tx;
        two.exactY = c.ty;
        StepProjectile(one, c.kind);
        const int16 x = c.kind == ProjectileMissile ? one.missileX : one.futonX;
        const int16 y = c.kind == ProjectileMissile ? one.missileY : one.futonY;
        EXPECT_EQ(x, c.wantX) << c.tx << "," << c.ty;
        EXPECT_EQ(y, c.wantY) << c.tx << "," << c.ty;
        EXPECT_EQ(c.kind == ProjectileMissile ? one.missileLife : one.futonLife, 99);
    }
}

TEST_F(HomingProjectiles, StepErasesTheOldCircleAndDrawsTheNew) {
    one.weaponColour = 11;
    Launch(ProjectileFuton, 300, 300);
    Screen().SetDrawColour(5);
    Screen().DrawCircle(300, 300, 2);  // as if drawn by the step before
    two.exactX = 500;
    StepProjectile(one, ProjectileFuton);
    EXPECT_EQ(CountLit(295, 295, 305, 305), 0);
    EXPECT_EQ(CountColour(305, 295, 315, 305, 11), 12);  // the ring of radius 2 round (310, 300)
    EXPECT_EQ(Screen().PixelAt(310, 300), 0);
}

TEST_F(HomingProjectiles, HundredthStepExpiresWithoutAHitTest) {
    two.exactX = 305;
    two.exactY = 300;
    Launch(ProjectileMissile, 300, 300, 1);
    StepProjectile(one, ProjectileMissile);
    EXPECT_EQ(one.missileLife, -1);
    EXPECT_EQ(two.hull, 100);  // it reached the centre, but it was spent
    EXPECT_TRUE(pf.ToneLog().empty());
    EXPECT_EQ(CountLit(280, 280, 320, 320), 0);
}

TEST_F(HomingProjectiles, MissileHitTakesThirtyWithTonesAndFlash) {
    RecordingPlatform rec;
    PlatformInstall use(rec);
    two.exactX = 320;
    two.exactY = 300;
    two.mode = ModeCloaked;  // a missile changes no mode
    two.modeTimer = 60;
    Launch(ProjectileMissile, 295, 300);  // 300 after the step: 20 px from the centre
    StepProjectile(one, ProjectileMissile);
    EXPECT_EQ(two.hull, 70);
    EXPECT_EQ(two.mode, ModeCloaked);
    EXPECT_EQ(two.modeTimer, 60);
    EXPECT_EQ(one.missileLife, -1);
    const std::vector<ToneEvent> tones = {{0, 100}, {10, 200}, {20, 0}};
    EXPECT_EQ(rec.ToneLog(), tones);
    EXPECT_EQ(rec.backdrops, (std::vector<int>{14, 0}));  // player 2 is hit: yellow
    EXPECT_EQ(Screen().PixelAt(301, 300), 0);  // not drawn again
}

TEST_F(HomingProjectiles, HitCircleEndsAtTwentyPixels) {
    // Where the step ends against the target's exact centre: at 20 px it
    // hits, a hair further out it flies on as if nothing were there.
    struct Case {
        ProjectileKind kind;
        int16 fromX, fromY;  // one step short of (300, 300)
        double tx, ty;
        bool hit;
    };
    const Case cases[] = {
        {ProjectileMissile, 295, 300, 320, 300, true},
        {ProjectileMissile, 295, 300, 320.01, 300, false},  // 400.4
        {ProjectileMissile, 300, 295, 312, 316, true},      // 144 + 256 = 400
        {ProjectileMissile, 300, 295, 312, 316.01, false},  // 144 + 256.3
        {ProjectileFuton, 290, 300, 320, 300, true},
        {ProjectileFuton, 290, 300, 320.01, 300, false},
    };
    for (const Case& c : cases) {
        RecordingPlatform rec;
        PlatformInstall use(rec);
        OpenScreen();
        NewShip(2, ClassStarFighter);
        two.modeTimer = 0;  // InitShip keeps the last case's stun
        two.exactX = c.tx;
        two.exactY = c.ty;
        Launch(c.kind, c.fromX, c.fromY);
        StepProjectile(one, c.kind);

        const bool missile = c.kind == ProjectileMissile;
        const int16 life = missile ? one.missileLife : one.futonLife;
        const std::string what = std::to_string(c.kind) + " at " + std::to_string(c.tx) + "," + std::to_string(c.ty);
        EXPECT_EQ(missile ? one.missileX : one.futonX, 300) << what;
        EXPECT_EQ(missile ? one.missileY : one.futonY, 300) << what;
        if (c.hit) {
            EXPECT_EQ(two.hull, missile ? 70 : 50) << what;
            EXPECT_EQ(two.mode, missile ? ModeNormal : ModeStunned) << what;
            EXPECT_EQ(life, -1) << what;
            EXPECT_EQ(rec.backdrops, (std::vector<int>{14, 0})) << what;
            EXPECT_FALSE(rec.ToneLog().empty()) << what;
            EXPECT_EQ(CountLit(295, 295, 305, 305), 0) << what;  // gone from the screen
        } else {
            EXPECT_EQ(two.hull, 100) << what;
            EXPECT_EQ(two.mode, ModeNormal) << what;
            EXPECT_EQ(life, 99) << what;
            EXPECT_TRUE(rec.backdrops.empty()) << what;
            EXPECT_TRUE(rec.ToneLog().empty()) << what;
            EXPECT_EQ(rec.NowMs(), 0) << what;
            EXPECT_EQ(CountColour(295, 295, 305, 305, one.weaponColour), missile ? 4 : 12) << what;  // its ring
        }
    }
}

TEST_F(HomingProjectiles, HitOnPlayerOneFlashesRed) {
    RecordingPlatform rec;
    PlatformInstall use(rec);
    two.missileX = 500;
    two.missileY = 310;
    two.missileLife = 50;
    StepProjectile(two, ProjectileMissile);  // player 1 sits at (500, 300)
    EXPECT_EQ(one.hull, 70);
    EXPECT_EQ(rec.backdrops, (std::vector<int>{4, 0}));
}

TEST_F(HomingProjectiles, ShieldedTargetIsPassedThrough) {
    two.exactX = 300;
    two.exactY = 300;
    two.mode = ModeShielded;
    two.modeTimer = 5;
    Launch(ProjectileFuton, 300, 300);  // right on the centre: on along x
    StepProjectile(one, ProjectileFuton);
    EXPECT_EQ(one.futonX, 310);
    EXPECT_EQ(one.futonLife, 99);
    StepProjectile(one, ProjectileFuton);  // and back towards it
    EXPECT_EQ(one.futonX, 300);
    EXPECT_EQ(one.futonLife, 98);
    EXPECT_EQ(two.hull, 100);
    EXPECT_EQ(two.mode, ModeShielded);
    EXPECT_EQ(two.modeTimer, 5);
    EXPECT_TRUE(pf.ToneLog().empty());
    EXPECT_GT(CountColour(295, 295, 305, 305, one.weaponColour), 0);  // still shown
}

TEST_F(HomingProjectiles, FutonStunsAndEndsARunningEffectFirst) {
    struct Case {
        int16 shipClass, mode, modeTimer;
        int16 wantClass;
    };
    const Case cases[] = {
        {4, ModeCloaked, 40, 4},
        {4, ModeRegenerating, 70, 4},
        {3, ModeDisguised + 3, 90, 2},  // a disguised Space Voyager is itself again
        {1, ModeStunned, 31, 1},        // a second stun starts afresh
        {1, ModeNormal, 0, 1},
    };
    for (const Case& c : cases) {
        HeadlessPlatform p;
        PlatformInstall use(p);
        OpenScreen();
        Place(two, 320, 300, 0);
        two.shipClass = c.shipClass;
        two.mode = c.mode;
        two.modeTimer = c.modeTimer;
        two.hull = 100;
        two.speed = 4;
        const bool disguised = IsDisguised(c.mode);
        // What a disguise had saved; the player's own colours are 2, 10, 7.
        two.firstColour = two.secondColour = two.weaponColour = disguised ? 8 : 2;
        if (!disguised) two.secondColour = 10, two.weaponColour = 7;
        two.savedFirstColour = disguised ? 2 : 6;  // stale from an old shield unless disguised
        two.savedSecondColour = disguised ? 10 : 6;
        two.savedWeaponColour = disguised ? 7 : 6;
        Launch(ProjectileFuton, 290, 300);
        StepProjectile(one, ProjectileFuton);

        EXPECT_EQ(two.hull, 50) << c.mode;  // 30, then 20 more
        EXPECT_EQ(two.speed, 0);
        EXPECT_EQ(two.mode, ModeStunned);
        EXPECT_EQ(two.modeTimer, 100);
        EXPECT_EQ(two.shipClass, c.wantClass) << c.mode;
        EXPECT_EQ(two.firstColour, 2) << c.mode;
        EXPECT_EQ(two.secondColour, 10) << c.mode;
        EXPECT_EQ(two.weaponColour, 7) << c.mode;
        EXPECT_EQ(one.futonLife, -1);
        // The ended effect redraws the ship: a cloaked one shows again.
        int lit = 0;
        for (int y = 287; y <= 313; ++y)
            for (int x = 307; x <= 333; ++x) lit += Screen().PixelAt(x, y) != 0;
        EXPECT_EQ(lit > 0, c.modeTimer > 0) << c.mode;
    }
}

TEST_F(HomingProjectiles, BothSlotsAreSteppedApart) {
    one.weaponColour = 12;
    Launch(ProjectileMissile, 300, 300);
    Launch(ProjectileFuton, 300, 200);
    two.exactX = 400;
    two.exactY = 250;
    StepProjectile(one, ProjectileMissile);
    EXPECT_EQ(one.missileX, 305);
    EXPECT_EQ(one.futonX, 300);
    EXPECT_EQ(one.futonLife, 100);
    StepProjectile(one, ProjectileFuton);
    EXPECT_EQ(one.futonX, 310);
    EXPECT_EQ(one.missileLife, 99);
    EXPECT_EQ(CountColour(303, 298, 307, 302, 12), 4);   // missile ring of radius 1
    EXPECT_EQ(CountColour(307, 197, 313, 203, 12), 12);  // futon ring of radius 2
}

}  // namespace
}  // namespace spaceduel
