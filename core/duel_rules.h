#pragma once
// The duel's rules in numbers: the arena and its wrap, the hit circle, what
// weapons and specials cost and do, how long modes last and where a laser
// leaves its ship. The battle plays by them and the computer reckons with
// them, so both read them here. Numbers a ship's fields are changed by are
// 16-bit like the fields.

#include "core/game_data.h"

namespace spaceduel {

// The arena: ship centres move within these bounds, and one that leaves on
// one side comes back on the other.
inline constexpr double kArenaLeft = 20.0;
inline constexpr double kArenaRight = 620.0;
inline constexpr double kArenaTop = 20.0;
inline constexpr double kArenaBottom = 420.0;

// Brings a centre that has just left the arena back in from the other side.
// One wrap per axis is enough for any step below the arena's size.
inline void WrapIntoArena(double& x, double& y) {
    if (y < kArenaTop) {
        y += kArenaBottom - kArenaTop;
    } else if (y > kArenaBottom) {
        y -= kArenaBottom - kArenaTop;
    }
    if (x < kArenaLeft) {
        x += kArenaRight - kArenaLeft;
    } else if (x > kArenaRight) {
        x -= kArenaRight - kArenaLeft;
    }
}

// A laser sample or a projectile hits when it lies within this many pixels
// of the target's exact centre.
inline constexpr double kHitRadius = 20.0;

// The two weapon mounts of every ship.
enum WeaponMount : int16 {
    MountRight = 1,
    MountLeft = 2,
};

// The WeaponKind on a mount.
inline int16 WeaponOn(const Ship& ship, WeaponMount mount) {
    return mount == MountRight ? ship.rightWeapon : ship.leftWeapon;
}

// Lasers leave from a mount point this far from the ship's pixel position, at
// a side angle that follows the class the ship shows (not where the Spider's
// mount glyphs are drawn).
inline constexpr int kMountDistance = 10;
inline int MountSideAngle(int16 shipClass) {
    return shipClass == ClassStarFighter || shipClass == ClassBattler ? 120 : 90;
}

// A laser shot: its price, its samples from kLaserFirstSample to
// kLaserFirstSample - 1 + weaponRange ahead of the mount, and what each
// hitting sample takes.
inline constexpr int16 kLaserEnergy = 10;
inline constexpr int kLaserSamples = 10;
inline constexpr int kLaserFirstSample = 31;
inline constexpr int16 kLaserDamage = 5;

// Missiles and futons: their prices, their start ahead of the ship's centre,
// their life in steps, the pixels of one step and what a hit takes. A futon
// hit also takes kFutonExtraDamage and stuns for kStunTicks.
inline constexpr int16 kLauncherEnergy = 50;
inline constexpr int16 kFutonEnergy = 100;
inline constexpr int kLaunchDistance = 20;
inline constexpr int16 kProjectileLife = 100;
inline constexpr int16 kMissileStep = 5;
inline constexpr int16 kFutonStep = 10;
inline constexpr int16 kProjectileDamage = 30;
inline constexpr int16 kFutonExtraDamage = 20;
inline constexpr int16 kStunTicks = 100;  // counted down twice a tick

// What each special costs in energy. The Battler's manoeuvres pay one unit
// per motion step instead; the Spider's two need more than they cost.
inline constexpr int16 kCircleManeuverEnergy = 5;
inline constexpr int16 kPlasmaShieldEnergy = 20;
inline constexpr int16 kHyperSpaceJumpEnergy = 30;
inline constexpr int16 kChangeShapeEnergy = 20;
inline constexpr int16 kManeuverStepEnergy = 1;
inline constexpr int16 kDisappearEnergy = 40;
inline constexpr int16 kRegenerationEnergy = 60;

// How many ticks the specials' modes last.
inline constexpr int16 kShieldTicks = 20;
inline constexpr int16 kDisguiseTicks = 100;
inline constexpr int16 kCloakTicks = 100;
inline constexpr int16 kRegenerationTicks = 100;

}  // namespace spaceduel
