/*
 * Turns a press of a weapon key into the shot of whatever the mount holds. Each weapon checks its
 * conditions before it pays, so a refused press leaves the ship as it was. A laser shot is settled
 * whole within the call, its sound and waits included. A launch only pays, sounds and fills the
 * ship's slot; StepProjectile flies the shot from there.
 */
#include "battle/weapons_fire.h"

#include "battle/battle_gauges.h"
#include "battle/hits.h"
#include "core/duel_rules.h"
#include "core/random.h"
#include "platform/platform.h"
#include "platform/screen.h"

namespace spaceduel {

namespace {

// One of three sounds by chance: 11 falling steps of 5 ms, 51 falling steps of 1 ms, or 6 rising
// steps of 4 ms. The tone is cut after each step, unlike the launch sounds.
void ShotSound(Platform& pf) {
    switch (Random(3)) {
        case 0:
            for (int n = 55; n >= 45; --n) {
                pf.ToneOn(100 * n);
                pf.WaitMs(5);
                pf.ToneOff();
            }
            break;
        case 1:
            for (int n = 500; n >= 450; --n) {
                pf.ToneOn(10 * n);
                pf.WaitMs(1);
                pf.ToneOff();
            }
            break;
        default:
            for (int n = 100; n <= 105; ++n) {
                pf.ToneOn(10 * n + 500);
                pf.WaitMs(4);
                pf.ToneOff();
            }
            break;
    }
}

void FireLaser(Ship& ship, WeaponMount mount) {
    if (ship.energy < kLaserEnergy) return;
    Platform& pf = platform();
    IndexedFrame& screen = Screen();
    ship.energy -= kLaserEnergy;
    RedrawEnergyGauge();

    const Pixel m = MountPoint(ship, mount);
    const Pixel dashFrom = PolarPoint(m.x, m.y, ship.heading, 0, 5);
    const Pixel dashTo = PolarPoint(m.x, m.y, ship.heading, 0, 15);
    // The end points are fixed once, so the last call, in colour 0, covers just the pixels that
    // the first two drew.
    auto dash = [&](int colour) {
        screen.SetDrawColour(colour);
        screen.DrawLine(dashFrom.x, dashFrom.y, dashTo.x, dashTo.y);
    };

    dash(4);
    ShotSound(pf);
    dash(14);
    pf.WaitMs(10);

    // The beam itself is never drawn: it shows only where a sample hits.
    Ship& target = Opponent(ship);
    for (int i = 0; i < kLaserSamples; ++i) {
        // Reaches run from kLaserFirstSample to kLaserFirstSample + weaponRange - 1, so a target
        // too close to the mount can be missed as well as one too far off.
        const int reach = kLaserFirstSample + Random(ship.weaponRange);
        const Pixel p = PolarPoint(m.x, m.y, ship.heading, 0, reach);
        const double dy = p.y - target.exactY;
        const double dx = p.x - target.exactX;
        if (WithinHitRadius(dx, dy) && target.mode != ModeShielded) {
            // Samples count one by one: three that land take three times kLaserDamage, and the
            // loop goes on even when the hull falls to 0 or below.
            target.hull -= kLaserDamage;
            DrawHullBars();
            pf.ToneOn(100);
            pf.SetBackdropColour(HitFlashColour(target));
            pf.WaitMs(10);
            pf.SetBackdropColour(0);
            pf.ToneOff();
        }
    }

    dash(0);
}

// Both mounts launch from the same point ahead of the ship's centre, not
// from the mount.
void FillSlot(const Ship& ship, int16& x, int16& y, int16& life) {
    const Pixel start = PolarPoint(ship.exactX, ship.exactY, ship.heading, 0, kLaunchDistance);
    // Filling the life marks the slot as taken. Nothing is drawn yet: the shot can first show
    // after a step of StepProjectile.
    life = kProjectileLife;
    x = static_cast<int16>(start.x);
    y = static_cast<int16>(start.y);
}

void LaunchMissile(Ship& ship) {
    // Only -1 means a free slot; StepProjectile writes it when a shot hits or is spent.
    if (ship.energy < kLauncherEnergy || ship.missileLife != -1) return;
    Platform& pf = platform();
    ship.energy -= kLauncherEnergy;
    RedrawEnergyGauge();

    for (int n = 10; n <= 100; ++n) {  // one gliding rise, no break between steps
        pf.ToneOn(30 * n);
        pf.WaitMs(1);
    }
    pf.ToneOff();

    FillSlot(ship, ship.missileX, ship.missileY, ship.missileLife);
}

void LaunchFuton(Ship& ship) {
    if (ship.energy < kFutonEnergy || ship.futonLife != -1) return;
    Platform& pf = platform();
    ship.energy -= kFutonEnergy;
    RedrawEnergyGauge();

    // Two runs of 91 steps, 1 ms each: up from 100 to 1000, then down from 2000 to 200.
    for (int n = 10; n <= 100; ++n) {
        pf.ToneOn(10 * n);
        pf.WaitMs(1);
    }
    for (int n = 100; n >= 10; --n) {
        pf.ToneOn(20 * n);
        pf.WaitMs(1);
    }
    pf.ToneOff();

    FillSlot(ship, ship.futonX, ship.futonY, ship.futonLife);
}

}  // namespace

Pixel MountPoint(const Ship& ship, WeaponMount mount) {
    const int side = MountSideAngle(ship.shipClass);
    // Headings grow anticlockwise on the screen, so the right mount takes the negative side angle.
    return PolarPoint(ship.x, ship.y, ship.heading, mount == MountRight ? -side : side, kMountDistance);
}

void FireWeapon(Ship& ship, WeaponMount mount) {
    // Only the laser is told the mount, because a launch starts from the same point for both.
    switch (WeaponOn(ship, mount)) {
        case WeaponLaser: FireLaser(ship, mount); break;
        case WeaponLauncher: LaunchMissile(ship); break;
        case WeaponFuton: LaunchFuton(ship); break;
        default: break;  // an empty mount
    }
}

}  // namespace spaceduel
