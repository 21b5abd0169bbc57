#include "battle/duel_step.h"

#include <limits>

#include "battle/battle_gauges.h"
#include "battle/battle_loop.h"
#include "core/duel_pace.h"
#include "core/game_state.h"
#include "platform/screen.h"
#include "render/ship_drawing.h"

namespace spaceduel {

namespace {

void RedrawBothShips() {
    for (int p = 1; p <= 2; ++p) RedrawShip(game.Players[p]);
}

// The polls the platform knows will find no key, while the duel is idle,
// counted in one step and their ticks run together.
void SkipQuietTicks(Platform& pf) {
    const int64_t into = int64_t{game.thousandCounter} * kPollsPerThousand + game.pollCounter;
    const int64_t counted = into + pf.SkipKnownQuietPolls(std::numeric_limits<int64_t>::max() / 2);
    IdleTicks(counted / kPollsPerTick);
    const int64_t rest = counted % kPollsPerTick;
    game.thousandCounter = static_cast<int16>(rest / kPollsPerThousand);
    game.pollCounter = static_cast<int16>(rest % kPollsPerThousand);
}

}  // namespace

void StartDuel() {
    Screen().Clear();
    game.pollCounter = 0;
    game.thousandCounter = 0;
    DrawShip(game.Players[1]);
    DrawShip(game.Players[2]);
    DrawEnergyLines();
    DrawHullBars();
}

bool DuelOver() { return game.quitFlag || game.Players[2].hull <= 0 || game.Players[1].hull <= 0; }

// No clock: the duel runs at the pace of the polls. The polls before the
// one that brings the next tick, as far as they can find no key, are
// counted in one step (a replay knows them from its script; the window
// lets their time pass).
bool DuelStep(Platform& pf) {
    const int64_t beforeTick = int64_t{kThousandsPerTick - 1 - game.thousandCounter} * kPollsPerThousand +
                               (kPollsPerThousand - 1 - game.pollCounter);
    const int64_t counted = game.pollCounter + pf.SkipQuietPolls(beforeTick);
    game.thousandCounter = static_cast<int16>(game.thousandCounter + counted / kPollsPerThousand);
    game.pollCounter = static_cast<int16>(counted % kPollsPerThousand);
    game.pollCounter += 1;
    bool ticked = false;
    if (game.pollCounter >= kPollsPerThousand) {
        game.pollCounter = 0;
        game.thousandCounter += 1;
        if (game.thousandCounter >= kThousandsPerTick) {
            BattleTick();
            ticked = true;
        }
    }
    if (!pf.KeyWaiting()) {
        // After a tick that found no key and would change no ship the next
        // time, the quiet polls a replay knows of are counted on, with
        // their ticks.
        if (ticked && TickIdle()) SkipQuietTicks(pf);
        return false;
    }

    RedrawBothShips();
    game.lastKey = pf.WaitKey();
    ActOnBattleKey(game.lastKey);
    RedrawBothShips();
    // Only a handled key ends the duel: a ship destroyed in a tick flies on
    // until somebody presses something.
    return DuelOver();
}

void FinishDuel() {
    for (int p = 1; p <= 2; ++p)
        if (game.Players[p].hull <= 0) game.Purses[p].keptClass = ClassNone;
}

}  // namespace spaceduel
