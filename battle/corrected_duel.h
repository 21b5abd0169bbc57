#pragma once
// The duel on a platform that plays it ahead of what it knows and corrects
// it (platform/duel_rollback.h): a state saved every tick, and at the top
// of every poll a look at whether keys have changed for polls already
// played; if so the duel goes back to the state before them and plays
// again to the present. A duel ends only where both machines agree it does.

#include "platform/duel_rollback.h"
#include "platform/platform.h"

namespace spaceduel {

// From the arena drawn to the handled key that ends the duel.
void RunCorrectedDuel(Platform& pf, DuelRollback& rollback);

}  // namespace spaceduel
