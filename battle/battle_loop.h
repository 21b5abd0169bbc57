#pragma once

namespace spaceduel {

// One duel. Returns when it is over, with quitFlag set if a player quit.
void RunBattle();

}  // namespace spaceduel
