/*
 * Draws from the game state's generator, so each call advances its seed.
 */
#include "core/random.h"

#include "core/game_state.h"

namespace spaceduel {

int Random(int n) { return game.random.Next(n); }

}  // namespace spaceduel
