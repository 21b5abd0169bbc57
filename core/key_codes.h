#pragma once
// The 8-bit codes the keyboard hands the game. An extended key (the arrows
// and the rest of the cursor block) arrives as 0 and then its scan code, and
// the game compares scan codes with the same tables as characters.

#include <cstdint>
#include <vector>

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

// One key as the game reads it: one code, or 0 and a scan code.
struct KeyCodes {
    uint8_t count = 0;  // 1 or 2; 0: a key that gives the game nothing
    uint8_t code[2] = {0, 0};

    static constexpr KeyCodes Plain(uint8_t c) { return {1, {c, 0}}; }
    static constexpr KeyCodes Extended(uint8_t scan) { return {2, {kExtendedPrefix, scan}}; }
    // The code the screens compare: a plain key's code, an extended key's
    // scan code; the 0 before a scan code is read as a code of its own and
    // is no action's.
    constexpr uint8_t LastCode() const { return count == 0 ? 0 : code[count - 1]; }
    std::vector<uint8_t> AsVector() const { return {code, code + count}; }
    bool operator==(const KeyCodes&) const = default;
};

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
