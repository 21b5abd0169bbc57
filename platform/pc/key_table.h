#pragma once
// What a US PC keyboard hands the game for a physical key: the BIOS codes of
// a key and the shift state, one or two 8-bit codes (an extended key is 0 and
// then its scan code). Keys are named by their USB HID usage, the numbering
// that window systems report physical keys in.
//
// Letters always come in lower case: the game never asks for a capital, and
// a capital's code is also an arrow's scan code (Shift+M would turn player
// 1's ship), so neither Shift nor Caps Lock may reach it.

#include <cstdint>

#include "core/key_codes.h"

namespace spaceduel {

struct KeyModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool numLock = false;
};

// USB HID usages the platform itself looks at.
namespace usage {
inline constexpr int kA = 4;
inline constexpr int kZ = 29;
inline constexpr int kEnter = 40;
inline constexpr int kF11 = 68;
inline constexpr int kPause = 72;
inline constexpr int kKeypadEnter = 88;
inline constexpr int kLeftCtrl = 224;  // 224..231 are the eight modifier keys
inline constexpr int kRightGui = 231;
}  // namespace usage

KeyCodes TranslateKey(int hidUsage, KeyModifiers mods);

// The key a press counts as, for the key at `hidUsage` that the player's
// layout labels `label` (a Unicode character, 0 for a key without one).
// Letters go by their label, because the screens name letters: wherever the
// layout puts the key marked A, it is the A key. Every other key goes by its
// place. A letter's place that the layout labels with a character of the US
// keyboard other than a letter gives nothing (0): its letter is on another
// key. A letter's place labelled in another script keeps its place's letter.
int KeyForPress(int hidUsage, char32_t label);

}  // namespace spaceduel
