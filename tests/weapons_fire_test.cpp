#include <gtest/gtest.h>

#include "battle/weapons_fire.h"
#include "core/random.h"
#include "duel_fixture.h"
#include "recording_platform.h"

namespace spaceduel {
namespace {

class WeaponsFire : public DuelTest {
protected:
    // Player 1's Star Fighter at (500, 300) heading 90 fires its right laser
    // from (509, 305): 10 px at 90 - 120 = -30 degrees, 8.66 right, 5 down.
    static constexpr int kMountX = 509;
    static constexpr int kMountY = 305;

    // The game's next Random(3) will be r: draws are burnt until it is.
    static void LineUpShotSound(int r) {
        for (;;) {
            RandomGenerator probe = game.random;
            if (probe.Next(3) == r) return;
            game.random.Next(3);
        }
    }
};

TEST_F(WeaponsFire, MountPointsFollowTheShownClass) {
    struct Case {
        int16 shipClass;
        WeaponMount mount;
        Pixel want;
    };
    const Case cases[] = {
        {1, MountRight, {509, 305}}, {1, MountLeft, {491, 305}},  // +-120 degrees
        {3, MountRight, {509, 305}}, {2, MountLeft, {490, 300}},  // +-90 degrees
        {4, MountRight, {510, 300}}, {4, MountLeft, {490, 300}},  // not where the Spider's glyphs sit
    };
    for (const Case& c : cases) {
        one.shipClass = c.shipClass;
        EXPECT_EQ(MountPoint(one, c.mount), c.want) << c.shipClass << " " << c.mount;
    }
    one.exactX = 0;  // the pixel position counts, not the exact one
    EXPECT_EQ(MountPoint(one, MountRight), (Pixel{510, 300}));
}

TEST_F(WeaponsFire, LaserNeedsTenEnergy) {
    one.energy = 9;
    const std::vector<uint8_t> before = Screen().Pixels();
    FireWeapon(one, MountRight);
    EXPECT_EQ(one.energy, 9);
    EXPECT_TRUE(pf.ToneLog().empty());
    EXPECT_EQ(game.random.seed, 0u);  // not even the sound was chosen
    EXPECT_EQ(Screen().Pixels(), before);

    one.energy = 10;
    FireWeapon(one, MountRight);
    EXPECT_EQ(one.energy, 0);
    EXPECT_FALSE(pf.ToneLog().empty());
    EXPECT_EQ(CountColour(0, 430, 639, 430, 4), 2 + 100);  // the gauge was redrawn for 0 and player 2's 100
}

TEST_F(WeaponsFire, EmptyMountDoesNothing) {
    one.energy = 100;
    FireWeapon(one, MountLeft);
    EXPECT_EQ(one.energy, 100);
    EXPECT_TRUE(pf.ToneLog().empty());
    EXPECT_EQ(game.random.seed, 0u);
}

TEST_F(WeaponsFire, DashShowsRedThenYellowAndIsErased) {
    // The dash runs 5 to 15 px ahead of the mount point, straight up: the
    // colour of those pixels, or -1 when they are not one line of one colour
    // with nothing lit next to its ends.
    auto dashColour = [] {
        const int c = Screen().PixelAt(kMountX, 290);
        if (CountColour(kMountX, 290, kMountX, 300, c) != 11) return -1;
        if (CountLit(kMountX, 280, kMountX, 289) + CountLit(kMountX, 301, kMountX, 304) != 0) return -1;
        return c;
    };
    for (int r = 0; r < 3; ++r) {
        RecordingPlatform rec;
        PlatformInstall use(rec);
        OpenScreen();
        game.random = RandomGenerator{};
        LineUpShotSound(r);
        std::vector<int> shown;
        rec.atEveryWait = [&] { shown.push_back(dashColour()); };
        one.energy = 100;
        FireWeapon(one, MountRight);

        // Red through every pip of the sound, yellow for the 10 ms after it;
        // player 2 is far away, so no hit waits follow.
        int pips = 0;
        for (const ToneEvent& e : rec.ToneLog()) pips += e.hz != 0;
        ASSERT_GT(pips, 0) << "sound " << r;
        std::vector<int> want(static_cast<size_t>(pips), 4);
        want.push_back(14);
        EXPECT_EQ(shown, want) << "sound " << r;
        EXPECT_EQ(CountLit(kMountX, 280, kMountX, 304), 0) << "sound " << r;
    }
}

TEST_F(WeaponsFire, ThreeShotSounds) {
    for (int r = 0; r < 3; ++r) {
        HeadlessPlatform p;
        PlatformInstall use(p);
        game.random = RandomGenerator{};
        LineUpShotSound(r);
        game.Players[1].energy = 100;
        FireWeapon(game.Players[1], MountRight);

        std::vector<ToneEvent> want;
        int64_t t = 0;
        auto pips = [&](int from, int to, int step, int scale, int offset, int ms) {
            for (int n = from; n != to + step; n += step) {
                want.push_back({t, scale * n + offset});
                t += ms;
                want.push_back({t, 0});
            }
        };
        if (r == 0) pips(55, 45, -1, 100, 0, 5);   // 5500 down to 4500 Hz, 5 ms each
        if (r == 1) pips(500, 450, -1, 10, 0, 1);  // 5000 down to 4500 Hz, 1 ms each
        if (r == 2) pips(100, 105, 1, 10, 500, 4); // 1500 up to 1550 Hz, 4 ms each
        EXPECT_EQ(p.ToneLog(), want) << "sound " << r;
        EXPECT_EQ(p.NowMs(), t + 10);  // the yellow dash stays 10 ms
    }
}

TEST_F(WeaponsFire, SamplesHitWithinTwentyPixels) {
    // With weaponRange 1 every sample lands 31 px ahead of the mount: (509, 274).
    struct Case {
        double x, y;
        int16 mode;
        int hits;
    };
    const Case cases[] = {
        {509, 274, ModeNormal, 10},
        {529, 274, ModeNormal, 10},    // exactly 20 px away still hits
        {509, 254, ModeCloaked, 10},   // unseen but hit all the same
        {529.01, 274, ModeNormal, 0},
        {521, 290, ModeNormal, 10},    // 12, 16: 144 + 256 = 400
        {522, 290, ModeNormal, 0},     // 169 + 256
        {509, 274, ModeShielded, 0},
    };
    for (const Case& c : cases) {
        RecordingPlatform rec;
        PlatformInstall use(rec);
        one.energy = 100;
        one.weaponRange = 1;
        two.exactX = c.x;
        two.exactY = c.y;
        two.mode = c.mode;
        two.hull = 20;
        FireWeapon(one, MountRight);
        EXPECT_EQ(one.energy, 90);
        EXPECT_EQ(two.hull, 20 - 5 * c.hits) << c.x << "," << c.y;  // all ten samples, below 0 too
        // Each hit flashes the background yellow, player 2's colour, with a 100 Hz tone.
        std::vector<int> flashes;
        for (int i = 0; i < c.hits; ++i) flashes.insert(flashes.end(), {14, 0});
        EXPECT_EQ(rec.backdrops, flashes) << c.x << "," << c.y;
        int hitTones = 0;
        for (const ToneEvent& e : rec.ToneLog()) hitTones += e.hz == 100;
        EXPECT_EQ(hitTones, c.hits);
    }
}

TEST_F(WeaponsFire, HitOnPlayerOneFlashesRed) {
    RecordingPlatform rec;
    PlatformInstall use(rec);
    // Player 2 at (100, 100) heading 270 fires from (91, 95): -120 from 270 is 150 degrees.
    two.weaponRange = 1;
    Place(one, 91, 126, 90);  // 31 px below the mount point
    one.hull = 100;
    FireWeapon(two, MountRight);
    EXPECT_EQ(one.hull, 50);
    EXPECT_EQ(rec.backdrops.front(), 4);
    // The hull bar was redrawn: 50 of 100 left.
    EXPECT_EQ(Screen().PixelAt(400, 437), 7);
    EXPECT_EQ(Screen().PixelAt(401, 437), 0);
}

TEST_F(WeaponsFire, NoHitPointBlankOrOutOfReach) {
    // Samples land 31 to 130 px ahead of the mount with weaponRange 100, so
    // a target on the mount point or 152 px ahead of it is always more than
    // 20 px from every one of them.
    for (int y : {kMountY, kMountY - 152}) {
        Place(two, kMountX, static_cast<int16>(y), 270);
        two.hull = 100;
        for (int shot = 0; shot < 20; ++shot) {
            one.energy = 100;
            FireWeapon(one, MountRight);
        }
        EXPECT_EQ(two.hull, 100) << y;
    }
}

TEST_F(WeaponsFire, LauncherFillsTheMissileSlot) {
    one.rightWeapon = WeaponLauncher;
    one.leftWeapon = WeaponLauncher;
    one.exactX = 500.4;  // the launch point comes from the exact position
    one.energy = 49;
    FireWeapon(one, MountRight);
    EXPECT_EQ(one.missileLife, -1);
    EXPECT_TRUE(pf.ToneLog().empty());

    one.energy = 50;
    FireWeapon(one, MountRight);
    EXPECT_EQ(one.energy, 0);
    EXPECT_EQ(one.missileLife, 100);
    EXPECT_EQ(one.missileX, 500);  // 20 px straight above the centre
    EXPECT_EQ(one.missileY, 280);
    EXPECT_EQ(one.futonLife, -1);
    // A gliding rise: 300, 330, ... 3000 Hz a millisecond apart, then off.
    std::vector<ToneEvent> want;
    for (int n = 10; n <= 100; ++n) want.push_back({n - 10, 30 * n});
    want.push_back({91, 0});
    EXPECT_EQ(pf.ToneLog(), want);

    // The second launcher shares the slot: nothing, not even a sound.
    one.energy = 100;
    FireWeapon(one, MountLeft);
    FireWeapon(one, MountRight);
    EXPECT_EQ(one.energy, 100);
    EXPECT_EQ(pf.ToneLog().size(), want.size());
}

TEST_F(WeaponsFire, FutonFillsTheFutonSlot) {
    one.leftWeapon = WeaponFuton;
    Place(one, 300, 200, 0);
    one.energy = 99;
    FireWeapon(one, MountLeft);
    EXPECT_EQ(one.futonLife, -1);
    EXPECT_TRUE(pf.ToneLog().empty());

    one.energy = 120;
    FireWeapon(one, MountLeft);
    EXPECT_EQ(one.energy, 20);
    EXPECT_EQ(one.futonLife, 100);
    EXPECT_EQ(one.futonX, 320);
    EXPECT_EQ(one.futonY, 200);
    EXPECT_EQ(one.missileLife, -1);
    // Up from 100 to 1000 Hz, down from 2000 to 200 Hz, then off.
    std::vector<ToneEvent> want;
    int64_t t = 0;
    for (int n = 10; n <= 100; ++n) want.push_back({t++, 10 * n});
    for (int n = 100; n >= 10; --n) want.push_back({t++, 20 * n});
    want.push_back({t, 0});
    EXPECT_EQ(pf.ToneLog(), want);
    EXPECT_EQ(CountLit(0, 0, 639, 420), 0);  // a launch draws nothing

    one.energy = 120;
    FireWeapon(one, MountLeft);  // the slot is full
    EXPECT_EQ(one.energy, 120);
}

}  // namespace
}  // namespace spaceduel
