#include "battle/battle_loop.h"

namespace spaceduel {

// Not built yet.
void RunBattle() {}

}  // namespace spaceduel
