/*
 * Moves a homing shot on by one tick and settles its fate. The slot holds references into the
 * owner's ship, so each write changes the ship at once. The old circle is painted over before the
 * coordinates change, while they still tell where it was drawn. A hit costs the opponent hull, and
 * a futon also puts a stun in place of any running mode.
 */
#include "battle/homing_projectiles.h"

#include <cmath>

#include "battle/battle_gauges.h"
#include "battle/hits.h"
#include "battle/ship_abilities.h"
#include "core/duel_rules.h"
#include "platform/platform.h"
#include "platform/screen.h"

namespace spaceduel {

namespace {

struct Slot {
    int16& x;
    int16& y;
    int16& life;
};

Slot SlotOf(Ship& owner, ProjectileKind kind) {
    if (kind == ProjectileMissile) return {owner.missileX, owner.missileY, owner.missileLife};
    return {owner.futonX, owner.futonY, owner.futonLife};
}

void Hit(Ship& target, ProjectileKind kind, Slot slot) {
    Platform& pf = platform();
    pf.ToneOn(100);
    pf.WaitMs(10);
    pf.SetBackdropColour(HitFlashColour(target));
    pf.ToneOn(200);
    pf.WaitMs(10);

    target.hull -= kProjectileDamage;
    DrawHullBars();
    if (kind == ProjectileFuton) {
        target.hull -= kFutonExtraDamage;
        DrawHullBars();
        // A running special ends before the stun starts: the cloak lifts, a
        // disguise drops.
        if (target.modeTimer > 0) {
            // StepModeTimer counts this 1 down to 0 and takes its ending branch. That branch reads
            // the old mode to give back colours and class, so it must run before the mode becomes
            // ModeStunned.
            target.modeTimer = 1;
            StepModeTimer(target);
        }
        target.speed = 0;
        target.mode = ModeStunned;
        target.modeTimer = kStunTicks;
    }

    slot.life = -1;
    pf.ToneOff();
    pf.SetBackdropColour(0);
}

}  // namespace

void StepProjectile(Ship& owner, ProjectileKind kind) {
    IndexedFrame& screen = Screen();
    Ship& target = Opponent(owner);
    Slot slot = SlotOf(owner, kind);
    const int radius = kind;
    const int16 step = kind == ProjectileMissile ? kMissileStep : kFutonStep;

    int16 px = slot.x;
    int16 py = slot.y;
    const double tx = target.exactX;
    const double ty = target.exactY;
    const bool shielded = target.mode == ModeShielded;

    screen.SetDrawColour(0);
    screen.DrawCircle(px, py, radius);
    screen.SetDrawColour(owner.weaponColour);

    // A staircase: close the larger gap; level gaps go along x.
    if (std::fabs(py - ty) > std::fabs(px - tx)) {
        py = py > ty ? py - step : py + step;
    } else {
        px = px > tx ? px - step : px + step;
    }

    // A life of 3 gives two hit tests, at 2 and at 1; the third tick ends the shot.
    slot.life -= 1;
    slot.x = px;
    slot.y = py;
    if (slot.life <= 0) {  // spent: gone without a hit test
        slot.life = -1;
        return;
    }

    const double dy = py - ty;
    const double dx = px - tx;
    // A shield does not use the shot up: it stays on the screen and is tested again next tick.
    if (!WithinHitRadius(dx, dy) || shielded) {
        screen.DrawCircle(px, py, radius);
        return;
    }
    Hit(target, kind, slot);
}

}  // namespace spaceduel
