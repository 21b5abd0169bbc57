#include "battle/ship_abilities.h"

#include "battle/battle_gauges.h"
#include "battle/ship_motion.h"
#include "core/duel_rules.h"
#include "core/game_maths.h"
#include "core/random.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "render/ship_drawing.h"

namespace spaceduel {

namespace {

// A Space Voyager disguised as a Star Fighter, and as a Spider.
constexpr int16 kDisguisedAsFighter = DisguisedAs(ClassStarFighter);
constexpr int16 kDisguisedAsSpider = DisguisedAs(ClassSpider);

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
    if (ship.energy < kCircleManeuverEnergy) return;
    Pay(ship, kCircleManeuverEnergy);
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
        ship.energy < kPlasmaShieldEnergy)
        return;
    Pay(ship, kPlasmaShieldEnergy);
    ship.mode = ModeShielded;
    ship.modeTimer = kShieldTicks;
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
    if (ship.energy < kHyperSpaceJumpEnergy) return;
    Pay(ship, kHyperSpaceJumpEnergy);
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
    if (ship.mode == ModeStunned || IsDisguised(ship.mode) || ship.energy < kChangeShapeEnergy) return;
    Pay(ship, kChangeShapeEnergy);
    static constexpr int16 kShapes[3] = {ClassStarFighter, ClassBattler, ClassSpider};
    ship.shipClass = kShapes[Random(3)];
    ship.mode = DisguisedAs(ship.shipClass);
    ship.modeTimer = kDisguiseTicks;
    SaveColours(ship);
    SetColours(ship, 8, 8, 8);
}

// Battler 1 and 2: motion steps, one energy each, until a 1-in-10 draw or an
// empty tank stops them.
void ManeuverBurst(Ship& ship) {
    for (;;) {
        MoveShip(ship);
        ship.energy -= kManeuverStepEnergy;
        if (Random(10) == 0) break;
        if (ship.energy <= 0) break;
    }
    RedrawEnergyGauge();
}

void AttackManeuver(Ship& ship) {
    if (ship.energy < kManeuverStepEnergy) return;
    ManeuverBurst(ship);
}

void EscapeManeuver(Ship& ship) {
    if (ship.energy < kManeuverStepEnergy) return;
    ship.speed = static_cast<int16>(-ship.speed);  // backwards, and the old speed after
    ManeuverBurst(ship);
    ship.speed = static_cast<int16>(-ship.speed);
}

// Spider 1: a falling tone, then invisible. Needs more energy than it costs.
void Disappear(Ship& ship) {
    if (ship.mode == ModeRegenerating || ship.mode == kDisguisedAsSpider || ship.energy <= kDisappearEnergy) return;
    Pay(ship, kDisappearEnergy);
    Platform& pf = platform();
    for (int n = 100; n >= 5; --n) {
        pf.ToneOn(10 * n);
        pf.WaitMs(1);
    }
    pf.ToneOff();
    EraseShip(ship);
    ship.mode = ModeCloaked;
    ship.modeTimer = kCloakTicks;
}

// Spider 2: a rising tone, then the swollen centre; the battle tick mends the
// hull now and then. Needs more energy than it costs.
void Regeneration(Ship& ship) {
    if (ship.mode == ModeCloaked || ship.mode == kDisguisedAsSpider || ship.energy <= kRegenerationEnergy) return;
    Pay(ship, kRegenerationEnergy);
    Platform& pf = platform();
    for (int n = 5; n <= 100; ++n) {
        pf.ToneOn(10 * n);
        pf.WaitMs(1);
    }
    pf.ToneOff();
    EraseShip(ship);
    ship.mode = ModeRegenerating;
    DrawShip(ship);
    ship.modeTimer = kRegenerationTicks;
}

}  // namespace

void UseSpecial(Ship& ship, int special) {
    using Special = void (*)(Ship&);
    // Specials 1 and 2 by ShipClassId.
    static constexpr Special kSpecials[kClassCount + 1][2] = {
        {nullptr, nullptr},
        {CircleManeuver, PlasmaShield},
        {HyperSpaceJump, ChangeShape},
        {AttackManeuver, EscapeManeuver},
        {Disappear, Regeneration},
    };
    // By the class the ship shows: a disguise brings that class's specials.
    if (ship.shipClass < ClassStarFighter || ship.shipClass > ClassSpider || special < 1 || special > 2) return;
    kSpecials[ship.shipClass][special - 1](ship);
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
    if (IsDisguised(ship.mode)) ship.shipClass = ClassSpaceVoyager;
    ship.mode = ModeNormal;
    DrawShip(ship);  // over the old picture; the next redraw tidies a dropped disguise
}

}  // namespace spaceduel
