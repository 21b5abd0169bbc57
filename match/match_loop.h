#pragma once

namespace spaceduel {

// The whole run: start-up, then rounds of hangar, duel and settlement until a
// player quits with Ctrl-Q. The program then exits with status 0.
void RunMatch();

// Raises each player's money to 750 if lower, player 1 first.
void ApplyMoneyFloor();

// Reads codes into lastKey until Esc has been read; a lastKey that already
// holds Esc reads nothing.
void WaitForEscape();

}  // namespace spaceduel
