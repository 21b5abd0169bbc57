#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/key_codes.h"
#include "platform/pc/key_table.h"

namespace spaceduel {
namespace {

// USB HID usages of the keys below, as a PC keyboard's window system
// reports them.
namespace hid {
enum : int {
    kA = 4, kC = 6, kD = 7, kE = 8, kQ = 20, kW = 26, kX = 27, kZ = 29,
    k1 = 30, k2 = 31, k0 = 39,
    kEnter = 40, kEsc = 41, kBackspace = 42, kTab = 43, kSpace = 44, kMinus = 45, kSlash = 56,
    kCapsLock = 57, kF1 = 58, kF11 = 68,
    kHome = 74, kPgUp = 75, kEnd = 77, kPgDn = 78, kRight = 79, kLeft = 80, kDown = 81, kUp = 82,
    kPad1 = 89, kPad2 = 90, kPad3 = 91, kPad4 = 92, kPad5 = 93, kPad6 = 94, kPad7 = 95, kPad8 = 96, kPad9 = 97,
    kPadEnter = 88, kLeftShift = 225, kRightAlt = 230,
};
}  // namespace hid

KeyModifiers Mods(const std::string& m) {
    KeyModifiers k;
    k.shift = m.find('S') != std::string::npos;
    k.ctrl = m.find('C') != std::string::npos;
    k.alt = m.find('A') != std::string::npos;
    k.numLock = m.find('N') != std::string::npos;   // Num Lock on
    return k;
}

struct Case {
    const char* what;
    int key;
    const char* mods;  // S shift, C ctrl, A alt, N num lock
    std::vector<uint8_t> codes;
};

TEST(KeyTable, EveryKeyTheGameReads) {
    const Case cases[] = {
        // Player 1's cursor block: 0 and the scan code the duel compares.
        {"Up", hid::kUp, "", {kExtendedPrefix, kScanUp}},
        {"Down", hid::kDown, "", {kExtendedPrefix, kScanDown}},
        {"Left", hid::kLeft, "", {kExtendedPrefix, kScanLeft}},
        {"Right", hid::kRight, "", {kExtendedPrefix, kScanRight}},
        {"Home", hid::kHome, "", {kExtendedPrefix, kScanHome}},
        {"End", hid::kEnd, "", {kExtendedPrefix, kScanEnd}},
        {"PgUp", hid::kPgUp, "", {kExtendedPrefix, kScanPgUp}},
        {"PgDn", hid::kPgDn, "", {kExtendedPrefix, kScanPgDn}},
        {"Up with Shift", hid::kUp, "S", {kExtendedPrefix, kScanUp}},
        // The same keys on the keypad with Num Lock off.
        {"pad 8", hid::kPad8, "", {kExtendedPrefix, kScanUp}},
        {"pad 2", hid::kPad2, "", {kExtendedPrefix, kScanDown}},
        {"pad 4", hid::kPad4, "", {kExtendedPrefix, kScanLeft}},
        {"pad 6", hid::kPad6, "", {kExtendedPrefix, kScanRight}},
        {"pad 7", hid::kPad7, "", {kExtendedPrefix, kScanHome}},
        {"pad 1", hid::kPad1, "", {kExtendedPrefix, kScanEnd}},
        {"pad 9", hid::kPad9, "", {kExtendedPrefix, kScanPgUp}},
        {"pad 3", hid::kPad3, "", {kExtendedPrefix, kScanPgDn}},
        {"pad 5", hid::kPad5, "", {}},
        // Player 2's letters.
        {"w", hid::kW, "", {'w'}},
        {"a", hid::kA, "", {'a'}},
        {"d", hid::kD, "", {'d'}},
        {"x", hid::kX, "", {'x'}},
        {"e", hid::kE, "", {'e'}},
        {"q", hid::kQ, "", {'q'}},
        {"c", hid::kC, "", {'c'}},
        {"z", hid::kZ, "", {'z'}},
        {"Enter", hid::kEnter, "", {kEnter}},
        {"keypad Enter", hid::kPadEnter, "", {kEnter}},
        {"Esc", hid::kEsc, "", {kEsc}},
        {"Space", hid::kSpace, "", {kSpace}},
        {"Backspace", hid::kBackspace, "", {8}},
        {"Tab", hid::kTab, "", {9}},
        {"Ctrl-Q", hid::kQ, "C", {kCtrlQ}},
    };
    for (const Case& c : cases) EXPECT_EQ(TranslateKey(c.key, Mods(c.mods)).AsVector(), c.codes) << c.what;
}

TEST(KeyTable, LettersNeverCapitalControlAndAltLetters) {
    const Case cases[] = {
        // A capital Q would be PgDn's scan code, player 1's special.
        {"Shift-q", hid::kQ, "S", {'q'}},
        {"Shift-w", hid::kW, "S", {'w'}},
        // Ctrl+letter is the letter's place in the alphabet.
        {"Ctrl-A", hid::kA, "C", {1}},
        {"Ctrl-Z", hid::kZ, "C", {26}},
        {"Ctrl-Shift-Q", hid::kQ, "CS", {kCtrlQ}},
        // Alt+letter is 0 and the letter's scan code.
        {"Alt-W", hid::kW, "A", {kExtendedPrefix, 17}},
        {"Alt-Q", hid::kQ, "A", {kExtendedPrefix, 16}},
        {"Alt-A", hid::kA, "A", {kExtendedPrefix, 30}},
        {"Alt-Z", hid::kZ, "A", {kExtendedPrefix, 44}},
        {"Alt before Ctrl", hid::kW, "CA", {kExtendedPrefix, 17}},
    };
    for (const Case& c : cases) EXPECT_EQ(TranslateKey(c.key, Mods(c.mods)).AsVector(), c.codes) << c.what;
}

TEST(KeyTable, DigitsPunctuationAndTheRest) {
    const Case cases[] = {
        {"1", hid::k1, "", {'1'}},
        {"0", hid::k0, "", {'0'}},
        {"Shift-1", hid::k1, "S", {'!'}},
        {"Shift-2", hid::k2, "S", {'@'}},
        {"minus", hid::kMinus, "", {'-'}},
        {"underscore", hid::kMinus, "S", {'_'}},
        {"slash", hid::kSlash, "", {'/'}},
        {"question mark", hid::kSlash, "S", {'?'}},
        {"pad digit with Num Lock", hid::kPad8, "N", {'8'}},
        {"Shift turns Num Lock round", hid::kPad8, "NS", {kExtendedPrefix, kScanUp}},
        {"F1", hid::kF1, "", {kExtendedPrefix, 59}},
        {"Shift-Tab", hid::kTab, "S", {kExtendedPrefix, 15}},
        {"F11 belongs to the window", hid::kF11, "", {}},
        {"Shift alone", hid::kLeftShift, "S", {}},
        {"Alt alone", hid::kRightAlt, "A", {}},
        {"Caps Lock alone", hid::kCapsLock, "", {}},
        {"unknown key", 0, "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(TranslateKey(c.key, Mods(c.mods)).AsVector(), c.codes) << c.what;
}

// Layouts as the window system reports them: the key's place and its label.
TEST(KeyTable, LettersByTheirLabelEveryOtherKeyByItsPlace) {
    struct Press {
        const char* what;
        int place;
        char32_t label;
        int countsAs;  // 0: nothing
    };
    const Press presses[] = {
        {"US a", hid::kA, U'a', hid::kA},
        {"a label in capitals", hid::kA, U'A', hid::kA},
        // French AZERTY: A and Q change places, W and Z too, M sits right of L.
        {"AZERTY: the key marked a, at US q's place", hid::kQ, U'a', hid::kA},
        {"AZERTY: the key marked q, at US a's place", hid::kA, U'q', hid::kQ},
        {"AZERTY: the key marked z, at US w's place", hid::kW, U'z', hid::kZ},
        {"AZERTY: the key marked m, at US ;'s place", 51, U'm', 16},
        {"AZERTY: US m's place marked ',' gives nothing", 16, U',', 0},
        {"AZERTY: the digit row marked & goes by place", hid::k1, U'&', hid::k1},
        // Dvorak: punctuation on US letter places must not fire as those letters.
        {"Dvorak: US q's place marked '", hid::kQ, U'\'', 0},
        {"Dvorak: US e's place marked .", hid::kE, U'.', 0},
        {"Dvorak: the key marked e", hid::kD, U'e', hid::kE},
        // Another script keeps the US letter of the place.
        {"Russian: US w's place marked ц", hid::kW, U'ц', hid::kW},
        {"German: the key marked ö goes by place", 51, U'ö', 51},
        // Keys without a character go by their place.
        {"Up", hid::kUp, 0, hid::kUp},
        {"PgUp", hid::kPgUp, 0, hid::kPgUp},
        {"keypad 8", hid::kPad8, 0, hid::kPad8},
        {"Enter", hid::kEnter, U'\r', hid::kEnter},
        {"Space", hid::kSpace, U' ', hid::kSpace},
        {"Esc", hid::kEsc, 0x1B, hid::kEsc},
    };
    for (const Press& p : presses) EXPECT_EQ(KeyForPress(p.place, p.label), p.countsAs) << p.what;
}

}  // namespace
}  // namespace spaceduel
