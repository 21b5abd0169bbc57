#pragma once

#include "core/game_data.h"

namespace spaceduel {

// One motion step: speed pixels along the heading on the exact position,
// wrapped round the arena (it has no border on the screen), then rounded to x, y. The ship is erased at its
// old place and drawn at the new one. Any speed, 0 and negative included.
void MoveShip(Ship& ship);

}  // namespace spaceduel
