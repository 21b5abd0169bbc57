/*
 * Drives the whole run, from opening the screen to closing it. Each round raises low purses, sends
 * the players through the hangar, fights the duel and settles it, then waits for Esc. The phase in
 * the run status is set before each stage, and the quit flag is looked at only after the duel.
 */
#include "match/match_loop.h"

#include "battle/battle_loop.h"
#include "core/game_data.h"
#include "core/game_state.h"
#include "core/key_codes.h"
#include "core/run_status.h"
#include "match/hangar.h"
#include "match/settlement.h"
#include "platform/platform.h"
#include "platform/screen.h"

namespace spaceduel {

void ApplyMoneyFloor() {
    for (int p = 1; p <= 2; ++p)
        if (game.Purses[p].money < kMoneyFloor) game.Purses[p].money = kMoneyFloor;
}

void WaitForEscape() {
    // Everything but Esc, the 0 of an extended key included, is read and dropped.
    while (game.lastKey != kEsc) game.lastKey = platform().WaitKey();
}

void RunMatch() {
    OpenScreen();
    SetUpGameData();

    for (;;) {
        ApplyMoneyFloor();

        ++game.runStatus.round;
        game.runStatus.phase = Phase::Selection;
        RunHangar();

        game.runStatus.phase = Phase::Battle;
        RunBattle();

        // Clears any Esc left from the duel, which would make WaitForEscape return at once and
        // hide the settlement.
        game.lastKey = ' ';
        if (game.quitFlag) {
            game.lastKey = kEsc;  // no settlement and no wait after a quit
        } else {
            ShowSettlement();
        }
        game.runStatus.phase = Phase::BetweenRounds;
        WaitForEscape();

        if (game.quitFlag) break;
    }

    game.runStatus.phase = Phase::Exit;
    CloseScreen();
}

}  // namespace spaceduel
