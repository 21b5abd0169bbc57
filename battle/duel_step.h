#pragma once
// The duel's poll loop a step at a time: at the top of a poll the game, the
// picture, the backdrop colour and the platform's poll count are the whole
// of the duel, so a step from a state saved there plays just as it did the
// first time.

#include "platform/platform.h"

namespace spaceduel {

// The arena drawn and the duel's counters at 0.
void StartDuel();

// One pass of the loop: the polls that the platform knows are quiet
// before the next tick, counted at once, and the poll after them, with the
// tick it brings and the key it finds. True when that key ended the duel.
bool DuelStep(Platform& pf);

// Whether a quit or a destroyed ship ends the duel at the next handled key.
bool DuelOver();

// The duel is over: a destroyed ship's player keeps no ship.
void FinishDuel();

}  // namespace spaceduel
