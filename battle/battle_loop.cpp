#include "battle/battle_loop.h"

#include "battle/battle_gauges.h"
#include "battle/homing_projectiles.h"
#include "battle/ship_abilities.h"
#include "battle/ship_motion.h"
#include "battle/weapons_fire.h"
#include "core/default_keys.h"
#include "core/duel_pace.h"
#include "core/game_state.h"
#include "core/random.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "render/ship_drawing.h"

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

void RedrawBothShips() {
    for (int p = 1; p <= 2; ++p) RedrawShip(game.Players[p]);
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

void Recharge(Ship& ship) {
    ship.energy += ship.recharge;
    if (ship.energy > ship.maxEnergy) ship.energy = ship.maxEnergy;
}

// Now and then a light grey or white dot somewhere in the arena.
void MaybeDrawStar() {
    if (Random(10) != 0) return;
    const int x = 20 + Random(600);
    const int y = 20 + Random(400);
    const int c = 7 + 8 * Random(2);
    Screen().SetPixel(x, y, c);
}

bool DuelOver() { return game.quitFlag || game.Players[2].hull <= 0 || game.Players[1].hull <= 0; }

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

    MaybeDrawStar();
}

void RunBattle() {
    Platform& pf = platform();
    Screen().Clear();
    game.pollCounter = 0;
    game.thousandCounter = 0;
    DrawShip(game.Players[1]);
    DrawShip(game.Players[2]);
    DrawEnergyLines();
    DrawHullBars();

    // No clock: the duel runs at the pace of the polls. The polls before the
    // one that brings the next tick, as far as they can find no key, are
    // counted in one step (a replay knows them from its script; the window
    // lets their time pass).
    for (;;) {
        const int64_t beforeTick = int64_t{kThousandsPerTick - 1 - game.thousandCounter} * kPollsPerThousand +
                                   (kPollsPerThousand - 1 - game.pollCounter);
        const int64_t counted = game.pollCounter + pf.SkipQuietPolls(beforeTick);
        game.thousandCounter = static_cast<int16>(game.thousandCounter + counted / kPollsPerThousand);
        game.pollCounter = static_cast<int16>(counted % kPollsPerThousand);
        game.pollCounter += 1;
        if (game.pollCounter >= kPollsPerThousand) {
            game.pollCounter = 0;
            game.thousandCounter += 1;
            if (game.thousandCounter >= kThousandsPerTick) BattleTick();
        }
        if (!pf.KeyWaiting()) continue;

        RedrawBothShips();
        game.lastKey = pf.WaitKey();
        ActOnBattleKey(game.lastKey);
        RedrawBothShips();
        // Only a handled key ends the duel: a ship destroyed in a tick flies on
        // until somebody presses something.
        if (DuelOver()) break;
    }

    for (int p = 1; p <= 2; ++p)
        if (game.Players[p].hull <= 0) game.Purses[p].keptClass = ClassNone;
}

}  // namespace spaceduel
