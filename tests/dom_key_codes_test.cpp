/*
 * Follows a browser key name to the bytes the game reads, in two stages: HidUsageOfDomCode turns
 * the name into a USB HID usage, and TranslateKey turns that usage and the modifiers into codes.
 * The first test runs both stages together; the second checks the usage alone, where 0 stands for
 * a name that is not known.
 */
#include "platform/web/dom_key_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc/key_table.h"

namespace spaceduel {
namespace {

// A browser's key, through the PC's key table, gives the game the codes
// the same key gives it in the window.
struct DomCase {
    const char* code;
    KeyModifiers mods;
    // One byte for a plain key, or 0 followed by the scan code for an extended one.
    std::vector<uint8_t> want;
};

TEST(DomKeyCodes, KeysGiveTheGameTheirPcCodes) {
    const KeyModifiers none{}, shift{.shift = true}, ctrl{.ctrl = true}, numLock{.numLock = true};
    // Shift changes digits and signs but not letters: Digit9 gives '(' while KeyZ stays 'z'. Ctrl
    // with Q gives 17, its place in the alphabet. Num Lock decides whether Numpad8 is the digit or
    // the same pair as ArrowUp.
    const DomCase cases[] = {
        {"KeyA", none, {'a'}},
        {"KeyZ", shift, {'z'}},
        {"KeyQ", ctrl, {17}},
        {"KeyW", none, {'w'}},
        {"Digit1", none, {'1'}},
        {"Digit0", none, {'0'}},
        {"Digit9", shift, {'('}},
        {"Enter", none, {13}},
        {"Escape", none, {27}},
        {"Space", none, {32}},
        {"Tab", none, {9}},
        {"Backspace", none, {8}},
        {"Minus", none, {'-'}},
        {"Slash", shift, {'?'}},
        {"Backquote", none, {'`'}},
        {"ArrowUp", none, {0, 72}},
        {"ArrowDown", none, {0, 80}},
        {"ArrowLeft", none, {0, 75}},
        {"ArrowRight", none, {0, 77}},
        {"PageUp", none, {0, 73}},
        {"PageDown", none, {0, 81}},
        {"Home", none, {0, 71}},
        {"End", none, {0, 79}},
        {"Insert", none, {0, 82}},
        {"Delete", none, {0, 83}},
        {"NumpadEnter", none, {13}},
        {"NumpadAdd", none, {'+'}},
        {"Numpad8", none, {0, 72}},
        {"Numpad8", numLock, {'8'}},
        {"Numpad0", numLock, {'0'}},
        {"Numpad1", none, {0, 79}},
        {"NumpadDecimal", numLock, {'.'}},
        {"F12", none, {0, 134}},
    };
    for (const DomCase& c : cases) {
        const int usage = HidUsageOfDomCode(c.code);
        // Checked apart from the codes, so a failure tells an unknown name from a wrong
        // translation.
        EXPECT_NE(usage, 0) << c.code;
        EXPECT_EQ(TranslateKey(usage, c.mods).AsVector(), c.want) << c.code;
    }
}

// The keys the page itself looks at, the modifiers, and names no PC had.
TEST(DomKeyCodes, PageKeysModifiersAndStrangers) {
    // Function keys count up from F1 at 58, so F11 is 58 + 10 = 68. Names must match in full and
    // in case: a missing, extra or lower-case letter after "Key" gives 0, as do F0, F13 and a
    // trailing character.
    const std::pair<const char*, int> cases[] = {
        {"F1", 58},
        {"F8", 65},
        {"F9", 66},
        {"F10", 67},
        {"F11", 68},
        {"Pause", 72},
        {"ControlLeft", 224},
        {"ShiftLeft", 225},
        {"AltRight", 230},
        {"MetaRight", 231},
        {"F13", 0},
        {"F0", 0},
        {"F1x", 0},
        {"Key", 0},
        {"KeyAA", 0},
        {"Keya", 0},
        {"Digit", 0},
        {"Numpad", 0},
        {"", 0},
        {"Unidentified", 0},
        {"MediaPlayPause", 0},
    };
    for (const auto& [code, usage] : cases) EXPECT_EQ(HidUsageOfDomCode(code), usage) << code;
}

}  // namespace
}  // namespace spaceduel
