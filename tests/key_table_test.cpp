#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc/key_table.h"

namespace spaceduel {
namespace {

// USB HID usages of the keys below, as a PC keyboard's window system
// reports them.
enum : int {
    kA = 4, kC = 6, kD = 7, kE = 8, kQ = 20, kW = 26, kX = 27, kZ = 29,
    k1 = 30, k2 = 31, k0 = 39,
    kEnter = 40, kEsc = 41, kBackspace = 42, kTab = 43, kSpace = 44, kMinus = 45, kSlash = 56,
    kCapsLock = 57, kF1 = 58, kF11 = 68,
    kHome = 74, kPgUp = 75, kEnd = 77, kPgDn = 78, kRight = 79, kLeft = 80, kDown = 81, kUp = 82,
    kPad1 = 89, kPad2 = 90, kPad3 = 91, kPad4 = 92, kPad5 = 93, kPad6 = 94, kPad7 = 95, kPad8 = 96, kPad9 = 97,
    kPadEnter = 88, kLeftShift = 225, kRightAlt = 230,
};

KeyModifiers Mods(const std::string& m) {
    KeyModifiers k;
    k.shift = m.find('S') != std::string::npos;
    k.ctrl = m.find('C') != std::string::npos;
    k.alt = m.find('A') != std::string::npos;
    k.capsLock = m.find('L') != std::string::npos;  // Caps Lock on
    k.numLock = m.find('N') != std::string::npos;   // Num Lock on
    return k;
}

struct Case {
    const char* what;
    int key;
    const char* mods;  // S shift, C ctrl, A alt, L caps lock, N num lock
    std::vector<uint8_t> codes;
};

TEST(KeyTable, EveryKeyTheGameReads) {
    const Case cases[] = {
        // Player 1's cursor block: 0 and the scan code the duel compares.
        {"Up", kUp, "", {0, 72}},
        {"Down", kDown, "", {0, 80}},
        {"Left", kLeft, "", {0, 75}},
        {"Right", kRight, "", {0, 77}},
        {"Home", kHome, "", {0, 71}},
        {"End", kEnd, "", {0, 79}},
        {"PgUp", kPgUp, "", {0, 73}},
        {"PgDn", kPgDn, "", {0, 81}},
        {"Up with Shift", kUp, "S", {0, 72}},
        // The same keys on the keypad with Num Lock off.
        {"pad 8", kPad8, "", {0, 72}},
        {"pad 2", kPad2, "", {0, 80}},
        {"pad 4", kPad4, "", {0, 75}},
        {"pad 6", kPad6, "", {0, 77}},
        {"pad 7", kPad7, "", {0, 71}},
        {"pad 1", kPad1, "", {0, 79}},
        {"pad 9", kPad9, "", {0, 73}},
        {"pad 3", kPad3, "", {0, 81}},
        {"pad 5", kPad5, "", {}},
        // Player 2's letters.
        {"w", kW, "", {'w'}},
        {"a", kA, "", {'a'}},
        {"d", kD, "", {'d'}},
        {"x", kX, "", {'x'}},
        {"e", kE, "", {'e'}},
        {"q", kQ, "", {'q'}},
        {"c", kC, "", {'c'}},
        {"z", kZ, "", {'z'}},
        {"Enter", kEnter, "", {13}},
        {"keypad Enter", kPadEnter, "", {13}},
        {"Esc", kEsc, "", {27}},
        {"Space", kSpace, "", {32}},
        {"Backspace", kBackspace, "", {8}},
        {"Tab", kTab, "", {9}},
        {"Ctrl-Q", kQ, "C", {17}},
    };
    for (const Case& c : cases) EXPECT_EQ(TranslateKey(c.key, Mods(c.mods)).AsVector(), c.codes) << c.what;
}

TEST(KeyTable, CapitalsControlAndAltLetters) {
    const Case cases[] = {
        {"Shift", kW, "S", {'W'}},
        {"Caps Lock", kW, "L", {'W'}},
        {"Shift with Caps Lock gives small again", kW, "SL", {'w'}},
        {"capital Q is the code of PgDn's scan code", kQ, "S", {81}},
        // Ctrl+letter is the letter's place in the alphabet.
        {"Ctrl-A", kA, "C", {1}},
        {"Ctrl-Z", kZ, "C", {26}},
        {"Ctrl-Shift-Q", kQ, "CS", {17}},
        // Alt+letter is 0 and the letter's scan code.
        {"Alt-W", kW, "A", {0, 17}},
        {"Alt-Q", kQ, "A", {0, 16}},
        {"Alt-A", kA, "A", {0, 30}},
        {"Alt-Z", kZ, "A", {0, 44}},
        {"Alt before Ctrl", kW, "CA", {0, 17}},
    };
    for (const Case& c : cases) EXPECT_EQ(TranslateKey(c.key, Mods(c.mods)).AsVector(), c.codes) << c.what;
}

TEST(KeyTable, DigitsPunctuationAndTheRest) {
    const Case cases[] = {
        {"1", k1, "", {'1'}},
        {"0", k0, "", {'0'}},
        {"Shift-1", k1, "S", {'!'}},
        {"Shift-2", k2, "S", {'@'}},
        {"Caps Lock leaves digits alone", k1, "L", {'1'}},
        {"minus", kMinus, "", {'-'}},
        {"underscore", kMinus, "S", {'_'}},
        {"slash", kSlash, "", {'/'}},
        {"question mark", kSlash, "S", {'?'}},
        {"pad digit with Num Lock", kPad8, "N", {'8'}},
        {"Shift turns Num Lock round", kPad8, "NS", {0, 72}},
        {"F1", kF1, "", {0, 59}},
        {"Shift-Tab", kTab, "S", {0, 15}},
        {"F11 belongs to the window", kF11, "", {}},
        {"Shift alone", kLeftShift, "S", {}},
        {"Alt alone", kRightAlt, "A", {}},
        {"Caps Lock alone", kCapsLock, "", {}},
        {"unknown key", 0, "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(TranslateKey(c.key, Mods(c.mods)).AsVector(), c.codes) << c.what;
}

}  // namespace
}  // namespace spaceduel
