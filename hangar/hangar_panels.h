#pragma once
// The shop's pictures of a ship: the hull gauge with the maximum-energy line,
// and the six stat rows of cells. Player 1's stand on the right half, player
// 2's on the left, picked by the ship's playerFlag.

#include "core/game_data.h"

namespace spaceduel {

// Hull gauge and "MAX. ENERGY" line near the top of the screen. Leaves the
// drawing and fill colours changed.
void DrawHullEnergyPanel(const Ship& ship);

// One row of cells per stat: an outline cell per unit of the class maximum,
// a filled one per unit the ship has. Leaves the drawing and fill colours
// changed.
void DrawStatPanel(const Ship& ship);

}  // namespace spaceduel
