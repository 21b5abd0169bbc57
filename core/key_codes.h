#pragma once
// The 8-bit codes the keyboard hands the game. An extended key (the arrows
// and the rest of the cursor block) arrives as 0 and then its scan code, and
// the game compares scan codes with the same tables as characters.

#include <cstdint>

namespace spaceduel {

inline constexpr uint8_t kExtendedPrefix = 0;
inline constexpr uint8_t kCtrlQ = 17;
inline constexpr uint8_t kEnter = 13;
inline constexpr uint8_t kEsc = 27;
inline constexpr uint8_t kSpace = 32;

// Scan codes of the extended keys, the second code of each.
inline constexpr uint8_t kScanHome = 71;
inline constexpr uint8_t kScanUp = 72;
inline constexpr uint8_t kScanPgUp = 73;
inline constexpr uint8_t kScanLeft = 75;
inline constexpr uint8_t kScanRight = 77;
inline constexpr uint8_t kScanEnd = 79;
inline constexpr uint8_t kScanDown = 80;
inline constexpr uint8_t kScanPgDn = 81;

// The names a key script gives keys: an extended key (0 and then its scan
// code) by its scan code, and four single codes.
struct KeyName {
    const char* name;
    uint8_t code;
    bool extended;
};
inline constexpr struct KeyName kKeyNames[] = {  // "struct": platform/pc has a function of the name
    {"Up", kScanUp, true},     {"Down", kScanDown, true}, {"Left", kScanLeft, true},  {"Right", kScanRight, true},
    {"Home", kScanHome, true}, {"End", kScanEnd, true},   {"PgUp", kScanPgUp, true},  {"PgDn", kScanPgDn, true},
    {"Enter", kEnter, false},  {"Esc", kEsc, false},      {"Space", kSpace, false},   {"Ctrl-Q", kCtrlQ, false},
};

}  // namespace spaceduel
