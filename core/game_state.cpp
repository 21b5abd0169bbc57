/*
 * Owns the shared game state, which a reset overwrites in place.
 */
#include "core/game_state.h"

namespace spaceduel {

GameState game;

void ResetGameData() { game = GameState{}; }

}  // namespace spaceduel
