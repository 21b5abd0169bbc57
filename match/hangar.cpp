#include "match/hangar.h"

#include "core/game_state.h"
#include "core/run_status.h"
#include "hangar/controls_briefing.h"
#include "hangar/ship_selection.h"
#include "hangar/upgrade_shop.h"

namespace spaceduel {

void RunHangar() {
    // The match loop has already marked the selection and counted the round.
    RunShipSelection();
    game.runStatus.phase = Phase::Shop;
    RunUpgradeShop();
    game.runStatus.phase = Phase::Controls;
    RunControlsBriefing();
}

}  // namespace spaceduel
