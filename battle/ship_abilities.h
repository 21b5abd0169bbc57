#pragma once

#include "core/game_data.h"

namespace spaceduel {

// One press of a special key: special 1 or 2 of the class the ship shows.
// A press whose condition fails does nothing at all.
void UseSpecial(Ship& ship, int special);

// One tick off the running mode; when the time is up the mode ends and the
// ship is drawn as it now is.
void StepModeTimer(Ship& ship);

}  // namespace spaceduel
