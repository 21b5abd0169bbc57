#pragma once

#include <cstdint>

namespace spaceduel {

// One duel. Returns when it is over, with quitFlag set if a player quit;
// a destroyed ship's player then has keptClass ClassNone.
void RunBattle();

// What passes between two keys: regeneration, projectiles, mode timers and
// stuns, recharge, motion and now and then a star.
void BattleTick();

// Whether a tick now would change no ship: nothing in flight, moving or in
// a mode, and both energies where the recharge keeps them.
bool TickIdle();

// `n` ticks in a row with no key between them, where TickIdle(): the same
// pixels and draws as `n` BattleTick calls.
void IdleTicks(int64_t n);

// Acts on one code read in the duel: both players' keys and Ctrl-Q. Codes
// not in the table, the 0 of an extended key among them, do nothing.
void ActOnBattleKey(uint8_t code);

}  // namespace spaceduel
