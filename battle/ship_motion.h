#pragma once

#include "core/game_data.h"

namespace spaceduel {

// The arena the ship centres stay in; it has no border on the screen.
inline constexpr double kArenaLeft = 20.0;
inline constexpr double kArenaRight = 620.0;
inline constexpr double kArenaTop = 20.0;
inline constexpr double kArenaBottom = 420.0;

// One motion step: speed pixels along the heading on the exact position,
// wrapped round the arena, then rounded to x, y. The ship is erased at its
// old place and drawn at the new one. Any speed, 0 and negative included.
void MoveShip(Ship& ship);

}  // namespace spaceduel
