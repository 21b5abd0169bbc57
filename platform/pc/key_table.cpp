#include "platform/pc/key_table.h"

#include <array>
#include <cstddef>

namespace spaceduel {

namespace {

// One cell of the table: a plain code 0..255, an extended key, or nothing.
constexpr int kNone = -1;
constexpr int Ext(int scan) { return 0x100 | scan; }

struct KeyRow {
    int normal, shift, ctrl, alt;
};

KeyCodes FromCell(int cell) {
    if (cell == kNone) return {};
    if (cell & 0x100) return KeyCodes::Extended(static_cast<uint8_t>(cell & 0xFF));
    return KeyCodes::Plain(static_cast<uint8_t>(cell));
}

// Scan codes of the letters a..z, from the PC keyboard's rows.
constexpr std::array<uint8_t, 26> kLetterScan = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// Keys other than letters and the keypad's number block, by HID usage.
struct UsageRow {
    int usage;
    KeyRow row;
};
constexpr UsageRow kRows[] = {
    // The digit row 1..9, 0: Alt gives the scan codes 120..129.
    {30, {'1', '!', kNone, Ext(120)}},
    {31, {'2', '@', Ext(3), Ext(121)}},
    {32, {'3', '#', kNone, Ext(122)}},
    {33, {'4', '$', kNone, Ext(123)}},
    {34, {'5', '%', kNone, Ext(124)}},
    {35, {'6', '^', 30, Ext(125)}},
    {36, {'7', '&', kNone, Ext(126)}},
    {37, {'8', '*', kNone, Ext(127)}},
    {38, {'9', '(', kNone, Ext(128)}},
    {39, {'0', ')', kNone, Ext(129)}},
    {40, {13, 13, 10, kNone}},         // Enter
    {41, {27, 27, 27, kNone}},         // Esc
    {42, {8, 8, 127, kNone}},          // Backspace
    {43, {9, Ext(15), kNone, kNone}},  // Tab, Shift-Tab
    {44, {32, 32, 32, 32}},            // Space
    {45, {'-', '_', 31, Ext(130)}},
    {46, {'=', '+', kNone, Ext(131)}},
    {47, {'[', '{', 27, kNone}},
    {48, {']', '}', 29, kNone}},
    {49, {'\\', '|', 28, kNone}},
    {51, {';', ':', kNone, kNone}},
    {52, {'\'', '"', kNone, kNone}},
    {53, {'`', '~', kNone, kNone}},
    {54, {',', '<', kNone, kNone}},
    {55, {'.', '>', kNone, kNone}},
    {56, {'/', '?', kNone, kNone}},
    // F11 is the window's fullscreen key and gives the game nothing.
    {69, {Ext(134), Ext(136), Ext(138), Ext(140)}},  // F12
    // The cursor block beside the letters.
    {73, {Ext(82), Ext(82), kNone, kNone}},     // Insert
    {74, {Ext(71), Ext(71), Ext(119), kNone}},  // Home
    {75, {Ext(73), Ext(73), Ext(132), kNone}},  // PgUp
    {76, {Ext(83), Ext(83), kNone, kNone}},     // Delete
    {77, {Ext(79), Ext(79), Ext(117), kNone}},  // End
    {78, {Ext(81), Ext(81), Ext(118), kNone}},  // PgDn
    {79, {Ext(77), Ext(77), Ext(116), kNone}},  // Right
    {80, {Ext(75), Ext(75), Ext(115), kNone}},  // Left
    {81, {Ext(80), Ext(80), kNone, kNone}},     // Down
    {82, {Ext(72), Ext(72), kNone, kNone}},     // Up
    // The keypad's operators and Enter.
    {84, {'/', '/', kNone, kNone}},
    {85, {'*', '*', kNone, kNone}},
    {86, {'-', '-', kNone, kNone}},
    {87, {'+', '+', kNone, kNone}},
    {88, {13, 13, 10, kNone}},
};

// The keypad's number block, HID usages 89..99 (1..9, 0, point): a digit
// with Num Lock (Shift turns it round), else the cursor key printed on it.
struct PadKey {
    char digit;
    int cursor;  // the cursor key with Num Lock off (and Shift up)
    int ctrl;
};
constexpr PadKey kPad[] = {
    {'1', Ext(79), Ext(117)}, {'2', Ext(80), kNone}, {'3', Ext(81), Ext(118)}, {'4', Ext(75), Ext(115)},
    {'5', kNone, kNone},      {'6', Ext(77), Ext(116)}, {'7', Ext(71), Ext(119)}, {'8', Ext(72), kNone},
    {'9', Ext(73), Ext(132)}, {'0', Ext(82), kNone},    {'.', Ext(83), kNone},
};

}  // namespace

KeyCodes TranslateKey(int hidUsage, KeyModifiers mods) {
    // Alt comes before Ctrl and Ctrl before Shift, as the BIOS reads them.
    if (hidUsage >= usage::kA && hidUsage <= usage::kZ) {
        const int i = hidUsage - usage::kA;
        if (mods.alt) return KeyCodes::Extended(kLetterScan[static_cast<size_t>(i)]);
        if (mods.ctrl) return KeyCodes::Plain(static_cast<uint8_t>(i + 1));
        return KeyCodes::Plain(static_cast<uint8_t>('a' + i));
    }
    if (hidUsage >= 58 && hidUsage <= 67) {  // F1..F10: scan codes 59..68 and their shifted rows
        const int i = hidUsage - 58;
        if (mods.alt) return KeyCodes::Extended(static_cast<uint8_t>(104 + i));
        if (mods.ctrl) return KeyCodes::Extended(static_cast<uint8_t>(94 + i));
        if (mods.shift) return KeyCodes::Extended(static_cast<uint8_t>(84 + i));
        return KeyCodes::Extended(static_cast<uint8_t>(59 + i));
    }
    if (hidUsage >= 89 && hidUsage <= 99) {
        const PadKey& k = kPad[hidUsage - 89];
        if (mods.alt) return {};
        if (mods.ctrl) return FromCell(k.ctrl);
        if (mods.numLock != mods.shift) return KeyCodes::Plain(static_cast<uint8_t>(k.digit));
        return FromCell(k.cursor);
    }
    for (const UsageRow& r : kRows) {
        if (r.usage != hidUsage) continue;
        if (mods.alt) return FromCell(r.row.alt);
        if (mods.ctrl) return FromCell(r.row.ctrl);
        if (mods.shift) return FromCell(r.row.shift);
        return FromCell(r.row.normal);
    }
    return {};
}

int KeyForPress(int hidUsage, char32_t label) {
    if (label >= 'A' && label <= 'Z') label += 'a' - 'A';
    if (label >= 'a' && label <= 'z') return usage::kA + static_cast<int>(label - 'a');
    const bool letterPlace = hidUsage >= usage::kA && hidUsage <= usage::kZ;
    if (letterPlace && label > ' ' && label <= '~') return 0;
    return hidUsage;
}

}  // namespace spaceduel
