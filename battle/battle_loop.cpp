#include "battle/battle_loop.h"

#include "battle/battle_gauges.h"
#include "battle/corrected_duel.h"
#include "battle/duel_step.h"
#include "battle/homing_projectiles.h"
#include "battle/ship_abilities.h"
#include "battle/ship_motion.h"
#include "battle/weapons_fire.h"
#include "core/default_keys.h"
#include "core/duel_pace.h"
#include "core/game_state.h"
#include "core/random.h"
#include "platform/duel_rollback.h"
#include "platform/platform.h"
#include "platform/screen.h"

namespace spaceduel {

namespace {

// The duel's actions: Confirm and Escape are the hangar's. Scan codes and
// characters are compared alike, so the capitals G H I K M O P Q act as
// player 1's keys and Alt+W's scan code quits like Ctrl-Q.
constexpr Action kDuelActions[] = {Action::TurnLeft,    Action::TurnRight,  Action::Thrust,   Action::Brake,
                                   Action::RightWeapon, Action::LeftWeapon, Action::Special1, Action::Special2};

// Steering and weapons are dead while stunned; specials still work.
bool BlockedByStun(Action a) { return a != Action::Special1 && a != Action::Special2; }

void Act(Ship& ship, Action action) {
    switch (action) {
        case Action::TurnRight:
            ship.heading -= ship.turningSpeed;
            if (ship.heading < 0) ship.heading += 360;
            break;
        case Action::TurnLeft:
            ship.heading += ship.turningSpeed;
            if (ship.heading > 360) ship.heading -= 360;  // 360 itself stays
            break;
        case Action::Thrust:
            ship.speed += ship.acceleration;
            if (ship.speed > ship.engineSpeed) ship.speed = ship.engineSpeed;
            break;
        case Action::Brake:
            ship.speed -= ship.breaksSpeed;
            if (ship.speed < 0) ship.speed = 0;
            break;
        case Action::RightWeapon: FireWeapon(ship, MountRight); break;
        case Action::LeftWeapon: FireWeapon(ship, MountLeft); break;
        case Action::Special1: UseSpecial(ship, 1); break;
        case Action::Special2: UseSpecial(ship, 2); break;
        case Action::Confirm:
        case Action::Escape:
        case Action::Quit: break;
    }
}

// A regenerating ship has a 1-in-10 chance of one hull point a tick.
void Regenerate(Ship& ship) {
    if (ship.mode != ModeRegenerating) return;
    if (Random(10) != 0) return;
    ship.hull += 1;
    if (ship.hull > ship.maxHull) {
        ship.hull = ship.maxHull;
    } else {
        DrawHullBars();
    }
}

void CountDownStun(Ship& ship) {
    if (ship.mode != ModeStunned) return;
    ship.modeTimer -= 1;
    if (ship.modeTimer <= 0) ship.mode = ModeNormal;
}

// What a tick's recharge leaves the energy at.
int16 Recharged(const Ship& ship) {
    const int16 energy = static_cast<int16>(ship.energy + ship.recharge);
    return energy > ship.maxEnergy ? ship.maxEnergy : energy;
}

void Recharge(Ship& ship) { ship.energy = Recharged(ship); }

// Now and then a light grey or white dot somewhere in the arena, never on
// the gauges' rows.
void MaybeDrawStar(RandomGenerator& random, IndexedFrame& screen) {
    if (!random.NextIsZero(10)) return;
    const int x = 20 + random.Next(600);
    const int y = 20 + random.Next(400);
    const int c = 7 + 8 * random.Next(2);
    screen.SetPixel(x, y, c);
}

// A ship a tick leaves as it is: no mode running, nothing in flight, not
// moving, and its energy where the recharge keeps it.
bool ShipIdle(const Ship& ship) {
    return ship.mode == ModeNormal && ship.missileLife <= -1 && ship.futonLife <= 0 && ship.speed <= 0 &&
           Recharged(ship) == ship.energy;
}

}  // namespace

void ActOnBattleKey(uint8_t code) {
    if (code == ActionCode(1, Action::Quit)) {
        game.quitFlag = true;
        return;
    }
    for (int p = 1; p <= 2; ++p) {
        for (const Action action : kDuelActions) {
            if (ActionCode(p, action) != code) continue;
            Ship& ship = game.Players[p];
            if (ship.mode == ModeStunned && BlockedByStun(action)) return;
            Act(ship, action);
            return;
        }
    }
}

void BattleTick() {
    Ship& one = game.Players[1];
    Ship& two = game.Players[2];

    Regenerate(one);
    Regenerate(two);

    if (one.missileLife > -1) StepProjectile(one, ProjectileMissile);
    if (two.missileLife > -1) StepProjectile(two, ProjectileMissile);
    if (one.futonLife > 0) StepProjectile(one, ProjectileFuton);
    if (two.futonLife > 0) StepProjectile(two, ProjectileFuton);

    if (one.mode != ModeNormal) StepModeTimer(one);
    if (two.mode != ModeNormal) StepModeTimer(two);

    // A stun loses a second tick here, so the 100 of a futon lasts 50 ticks.
    CountDownStun(one);
    CountDownStun(two);

    Recharge(one);
    Recharge(two);
    DrawEnergyLines();

    game.thousandCounter = 0;

    if (one.speed > 0) MoveShip(one);
    if (two.speed > 0) MoveShip(two);

    MaybeDrawStar(game.random, Screen());
}

bool TickIdle() { return ShipIdle(game.Players[1]) && ShipIdle(game.Players[2]); }

void IdleTicks(int64_t n) {
    if (n <= 0) return;
    BattleTick();
    // The energy lines now stand as drawn and no star reaches their row: the
    // ticks after this one draw their stars and nothing else.
    RandomGenerator random = game.random;
    IndexedFrame& screen = Screen();
    // A tick is now a handful of instructions, the loop's own step a fair
    // share of them.
#pragma GCC unroll 4
    for (int64_t i = 1; i < n; ++i) MaybeDrawStar(random, screen);
    game.random = random;
}

void RunBattle() {
    Platform& pf = platform();
    StartDuel();
    if (DuelRollback* rollback = pf.Rollback()) {
        RunCorrectedDuel(pf, *rollback);
    } else {
        while (!DuelStep(pf)) {
        }
    }
    FinishDuel();
}

}  // namespace spaceduel
