#pragma once
// The codes the game reads for each player's actions: player 1 plays on the
// cursor block and Enter (an extended key is two codes, 0 and its scan
// code), player 2 on the letters and the space bar; Esc and Ctrl-Q belong
// to both. Whoever presses keys for a seat (the computer, the other machine
// of a network duel) presses these.

#include <cstdint>

#include "core/key_codes.h"

namespace spaceduel {

// One key as the game reads it: one code, or 0 and a scan code.
struct SeatKey {
    uint8_t count = 0;  // 1 or 2
    uint8_t codes[2] = {0, 0};
    bool operator==(const SeatKey&) const = default;
};

// What a seat's keys do in the duel; the hangar screens read the same keys
// (the turns walk, thrust and brake step, Confirm confirms).
enum class SeatAction : uint8_t { Thrust, Brake, TurnLeft, TurnRight, FireRight, FireLeft, Special1, Special2, Confirm };
inline constexpr int kSeatActions = 9;

constexpr SeatKey ExtendedKey(uint8_t scan) { return {2, {kExtendedPrefix, scan}}; }
constexpr SeatKey PlainKey(uint8_t code) { return {1, {code, 0}}; }

// Each action's key, player 1's first, in the order of SeatAction.
inline constexpr SeatKey kSeatKeys[kSeatActions][2] = {
    {ExtendedKey(kScanUp), PlainKey('w')},    {ExtendedKey(kScanDown), PlainKey('x')},
    {ExtendedKey(kScanLeft), PlainKey('a')},  {ExtendedKey(kScanRight), PlainKey('d')},
    {ExtendedKey(kScanPgUp), PlainKey('e')},  {ExtendedKey(kScanHome), PlainKey('q')},
    {ExtendedKey(kScanPgDn), PlainKey('c')},  {ExtendedKey(kScanEnd), PlainKey('z')},
    {PlainKey(kEnter), PlainKey(kSpace)},
};

// `player` is 1 or 2.
constexpr SeatKey SeatKeyFor(int player, SeatAction action) {
    return kSeatKeys[static_cast<int>(action)][player == 1 ? 0 : 1];
}

inline constexpr SeatKey kSharedKeys[] = {PlainKey(kEsc), PlainKey(kCtrlQ)};

}  // namespace spaceduel
