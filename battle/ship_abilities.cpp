#include "battle/ship_abilities.h"

#include "battle/battle_gauges.h"
#include "battle/ship_motion.h"
#include "core/game_maths.h"
#include "core/random.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "render/ship_drawing.h"

namespace spaceduel {

namespace {

// A Space Voyager disguised as a Star Fighter, and as a Spider.
constexpr int16 kDisguisedAsFighter = ModeDisguised + 1;
constexpr int16 kDisguisedAsSpider = ModeDisguised + 4;

// What each special costs in energy. The Battler's manoeuvres pay one unit
// per motion step instead; the Spider's two need more than they cost.
constexpr int16 kCircleManeuverCost = 5;
constexpr int16 kPlasmaShieldCost = 20;
constexpr int16 kHyperSpaceJumpCost = 30;
constexpr int16 kChangeShapeCost = 20;
constexpr int16 kManeuverStepCost = 1;
constexpr int16 kDisappearCost = 40;
constexpr int16 kRegenerationCost = 60;

void Pay(Ship& ship, int16 price) {
    ship.energy -= price;
    RedrawEnergyGauge();
}

void SaveColours(Ship& ship) {
    ship.savedFirstColour = ship.firstColour;
    ship.savedSecondColour = ship.secondColour;
    ship.savedWeaponColour = ship.weaponColour;
}

void SetColours(Ship& ship, int16 first, int16 second, int16 weapon) {
    ship.firstColour = first;
    ship.secondColour = second;
    ship.weaponColour = weapon;
}

// Star Fighter 1: spins on the spot until a 1-in-20 draw stops it.
void CircleManeuver(Ship& ship) {
    if (ship.energy < kCircleManeuverCost) return;
    Pay(ship, kCircleManeuverCost);
    Platform& pf = platform();
    do {
        EraseShip(ship);
        ship.heading += ship.turningSpeed;
        if (ship.heading > 360) ship.heading -= 360;
        DrawShip(ship);
        pf.WaitMs(5);
    } while (Random(20) != 0);
}

// Star Fighter 2.
void PlasmaShield(Ship& ship) {
    if (ship.mode == ModeStunned || ship.mode == ModeShielded || ship.mode == kDisguisedAsFighter ||
        ship.energy < kPlasmaShieldCost)
        return;
    Pay(ship, kPlasmaShieldCost);
    ship.mode = ModeShielded;
    ship.modeTimer = 20;
    SaveColours(ship);
    SetColours(ship, 15, 9, 14);
}

// Rings of radius 2 to 50 (or back down) flashing round a centre, 1 ms each.
void JumpRings(Platform& pf, const Ship& ship, bool growing) {
    IndexedFrame& screen = Screen();
    const int cx = Round(ship.exactX);
    const int cy = Round(ship.exactY);
    for (int i = 1; i <= 25; ++i) {
        const int n = growing ? i : 26 - i;
        screen.SetDrawColour(1 + Random(15));
        screen.DrawCircle(cx, cy, 2 * n);
        pf.WaitMs(1);
        screen.SetDrawColour(0);
        screen.DrawCircle(cx, cy, 2 * n);
    }
}

// Space Voyager 1: vanishes in rings and comes out of rings somewhere else,
// at rest.
void HyperSpaceJump(Ship& ship) {
    if (ship.energy < kHyperSpaceJumpCost) return;
    Pay(ship, kHyperSpaceJumpCost);
    Platform& pf = platform();
    JumpRings(pf, ship, true);
    EraseShip(ship);
    ship.exactX = 10 + 10 * Random(60);
    ship.exactY = 10 + 10 * Random(40);
    JumpRings(pf, ship, false);
    MoveShip(ship);  // also wraps a destination on the arena's edge
    ship.speed = 0;
}

// Space Voyager 2: shows as another class, all in dark grey. A ship already
// in disguise cannot take on a second one: the grey would be saved as its
// own colours.
void ChangeShape(Ship& ship) {
    if (ship.mode == ModeStunned || IsDisguised(ship.mode) || ship.energy < kChangeShapeCost) return;
    Pay(ship, kChangeShapeCost);
    static constexpr int16 kShapes[3] = {1, 3, 4};
    ship.shipClass = kShapes[Random(3)];
    ship.mode = static_cast<int16>(ModeDisguised + ship.shipClass);
    ship.modeTimer = 100;
    SaveColours(ship);
    SetColours(ship, 8, 8, 8);
}

// Battler 1 and 2: motion steps, one energy each, until a 1-in-10 draw or an
// empty tank stops them.
void ManeuverBurst(Ship& ship) {
    for (;;) {
        MoveShip(ship);
        ship.energy -= kManeuverStepCost;
        if (Random(10) == 0) break;
        if (ship.energy <= 0) break;
    }
    RedrawEnergyGauge();
}

void AttackManeuver(Ship& ship) {
    if (ship.energy < kManeuverStepCost) return;
    ManeuverBurst(ship);
}

void EscapeManeuver(Ship& ship) {
    if (ship.energy < kManeuverStepCost) return;
    ship.speed = static_cast<int16>(-ship.speed);  // backwards, and the old speed after
    ManeuverBurst(ship);
    ship.speed = static_cast<int16>(-ship.speed);
}

// Spider 1: a falling tone, then invisible. Needs more energy than it costs.
void Disappear(Ship& ship) {
    if (ship.mode == ModeRegenerating || ship.mode == kDisguisedAsSpider || ship.energy <= kDisappearCost) return;
    Pay(ship, kDisappearCost);
    Platform& pf = platform();
    for (int n = 100; n >= 5; --n) {
        pf.ToneOn(10 * n);
        pf.WaitMs(1);
    }
    pf.ToneOff();
    EraseShip(ship);
    ship.mode = ModeCloaked;
    ship.modeTimer = 100;
}

// Spider 2: a rising tone, then the swollen centre; the battle tick mends the
// hull now and then. Needs more energy than it costs.
void Regeneration(Ship& ship) {
    if (ship.mode == ModeCloaked || ship.mode == kDisguisedAsSpider || ship.energy <= kRegenerationCost) return;
    Pay(ship, kRegenerationCost);
    Platform& pf = platform();
    for (int n = 5; n <= 100; ++n) {
        pf.ToneOn(10 * n);
        pf.WaitMs(1);
    }
    pf.ToneOff();
    EraseShip(ship);
    ship.mode = ModeRegenerating;
    DrawShip(ship);
    ship.modeTimer = 100;
}

}  // namespace

void UseSpecial(Ship& ship, int special) {
    // By the class the ship shows: a disguise brings that class's specials.
    switch (ship.shipClass * 10 + special) {
        case 11: CircleManeuver(ship); break;
        case 12: PlasmaShield(ship); break;
        case 21: HyperSpaceJump(ship); break;
        case 22: ChangeShape(ship); break;
        case 31: AttackManeuver(ship); break;
        case 32: EscapeManeuver(ship); break;
        case 41: Disappear(ship); break;
        case 42: Regeneration(ship); break;
        default: break;
    }
}

void StepModeTimer(Ship& ship) {
    ship.modeTimer -= 1;
    if (ship.modeTimer > 0) return;
    // Only the shield and a disguise changed the colours; a stun, a cloak or
    // a regeneration leaves the player's own colours alone, and the saved ones
    // may be stale.
    if (ship.mode == ModeShielded || IsDisguised(ship.mode)) {
        ship.firstColour = ship.savedFirstColour;
        ship.secondColour = ship.savedSecondColour;
        ship.weaponColour = ship.savedWeaponColour;
    }
    if (IsDisguised(ship.mode)) ship.shipClass = 2;
    ship.mode = ModeNormal;
    DrawShip(ship);  // over the old picture; the next redraw tidies a dropped disguise
}

}  // namespace spaceduel
