#include "core/match_loop.h"

#include "battle/battle_loop.h"
#include "core/game_data.h"
#include "core/run_status.h"
#include "core/settlement.h"
#include "hangar/hangar.h"
#include "platform/platform.h"

namespace spaceduel {

namespace {
constexpr uint8_t kEsc = 27;
}

void ApplyMoneyFloor() {
    for (int p = 1; p <= 2; ++p)
        if (Purses[p].money < kMoneyFloor) Purses[p].money = kMoneyFloor;
}

void WaitForEscape() {
    // Everything but Esc, the 0 of an extended key included, is read and dropped.
    while (lastKey != kEsc) lastKey = platform().WaitKey();
}

void RunMatch() {
    platform().OpenScreen();
    SetUpGameData();

    for (;;) {
        ApplyMoneyFloor();

        ++runStatus.round;
        runStatus.phase = Phase::Selection;
        RunHangar();

        runStatus.phase = Phase::Battle;
        RunBattle();

        lastKey = ' ';
        if (quitFlag) {
            lastKey = kEsc;  // no settlement and no wait after a quit
        } else {
            ShowSettlement();
        }
        runStatus.phase = Phase::BetweenRounds;
        WaitForEscape();

        if (quitFlag) break;
    }

    runStatus.phase = Phase::Exit;
    platform().CloseScreen();
}

}  // namespace spaceduel
