#include "hangar/hangar.h"

#include "core/run_status.h"
#include "hangar/controls_briefing.h"
#include "hangar/ship_selection.h"
#include "hangar/upgrade_shop.h"

namespace spaceduel {

void RunHangar() {
    // The match loop has already marked the selection and counted the round.
    RunShipSelection();
    runStatus.phase = Phase::Shop;
    RunUpgradeShop();
    runStatus.phase = Phase::Controls;
    RunControlsBriefing();
}

}  // namespace spaceduel
