#pragma once

namespace spaceduel {

// The three screens between duels: ship selection, upgrade shop, controls.
// Returns with both ships paid for and placed at their battle start.
void RunHangar();

}  // namespace spaceduel
