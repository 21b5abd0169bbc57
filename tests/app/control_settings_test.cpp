/*
 * Reads controls out of settings text, through ReadIni and then ReadControls, and checks both the
 * resulting tables and the problems reported. The expected table starts as the defaults with a
 * case's few changes laid over it, so a change to some other action is caught as well. Keys are
 * tested by a table of named cases, pad buttons by one test of their own. An entry that cannot be
 * used leaves its action at the default and adds one problem line.
 */
#include "platform/pc/control_settings.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "app/ini_text.h"

namespace spaceduel {
namespace {

// The keys as a settings file's text gives them.
LoadedControls ControlsOf(const std::string& text) { return ReadControls(ReadIni(text).entries); }

// USB HID usages of the keys below.
constexpr int kJ = 13, kK = 14, kW = 26, kUp = 82, kPad8 = 96;

// One action expected away from its default. player counts from 0, so the section [keys.player1]
// is player 0 here.
struct Moved {
    int player;
    Action action;
    int key;
};

struct ControlsCase {
    // Becomes the end of the test's name, where GoogleTest accepts only letters, digits and
    // underscores, and it must differ from the other cases' names.
    const char* name;
    std::string text;
    std::vector<Moved> moved;  // every other action keeps its default key
    // What each problem line names, a list for each line.
    std::vector<std::vector<std::string>> problems;
};
// A case shows as its name in test lists.
inline void PrintTo(const ControlsCase& c, std::ostream* os) { *os << c.name; }

// Holds nothing of its own; it only brings each case to the test body.
class ControlSettingsTest : public ::testing::TestWithParam<ControlsCase> {};

TEST_P(ControlSettingsTest, ReadsTheKeysAndNamesEachOneThatCannotBeHad) {
    const LoadedControls loaded = ControlsOf(GetParam().text);
    ActionKeys want = DefaultKeys();
    for (const Moved& m : GetParam().moved) want[static_cast<size_t>(m.player)][static_cast<size_t>(m.action)] = m.key;
    EXPECT_EQ(loaded.controls.keys, want);
    // Stops on a wrong count, since the loop below uses one index for both lists.
    ASSERT_EQ(loaded.problems.size(), GetParam().problems.size()) << ::testing::PrintToString(loaded.problems);
    for (size_t i = 0; i < loaded.problems.size(); ++i) {
        EXPECT_EQ(loaded.problems[i].find('\n'), std::string::npos) << loaded.problems[i];
        // Each text in a case's list has to appear somewhere in the matching line, in no set
        // order, so the full wording is left open.
        for (const std::string& named : GetParam().problems[i])
            EXPECT_NE(loaded.problems[i].find(named), std::string::npos) << loaded.problems[i];
    }
}

// Section names, actions and keys are read without regard to case, and "; mine" is dropped as a
// comment. SwapWithinAPlayer shows that clashes are not judged line by line against the defaults:
// thrust may take Down because brake gives it up in the next line. Of two actions given one key
// the first gets it, and the second keeps its default. An action given twice uses neither line.
INSTANTIATE_TEST_SUITE_P(
    Files, ControlSettingsTest,
    ::testing::Values(
        ControlsCase{"None", "[display]\nscale = 2\n", {}, {}},
        ControlsCase{"BothPlayers",
                     "[keys.player1]\nthrust = Keypad8\n[Keys.Player2]\nTHRUST = j ; mine\nturn_left = K\n",
                     {{0, Action::Thrust, kPad8}, {1, Action::Thrust, kJ}, {1, Action::TurnLeft, kK}},
                     {}},
        ControlsCase{"SwapWithinAPlayer",
                     "[keys.player1]\nthrust = Down\nbrake = Up\n",
                     {{0, Action::Thrust, 81}, {0, Action::Brake, kUp}},
                     {}},
        ControlsCase{"NoSuchKey",
                     "[keys.player1]\nthrust = Escape\nbrake = j\n",
                     {{0, Action::Brake, kJ}},
                     {{"[keys.player1] thrust", "'Escape'", "names no key", "thrust keeps Up"}}},
        ControlsCase{"EmptyValue", "[keys.player2]\nthrust =\n", {}, {{"[keys.player2] thrust", "''", "keeps w"}}},
        ControlsCase{
            "NoSuchAction", "[keys.player2]\njump = j\n", {}, {{"line 2: [keys.player2] 'jump'", "no action", "special1"}}},
        ControlsCase{"AMisspeltAction",
                     "[keys.player1]\nbrake = k\nthurst = j\n",
                     {{0, Action::Brake, kK}},
                     {{"line 3: [keys.player1] 'thurst' is no action (did you mean thrust?); the line is skipped"}}},
        ControlsCase{"TheOtherPlayersKey",
                     "[keys.player1]\nthrust = W\n",
                     {},
                     {{"[keys.player1] thrust = w", "player 2's thrust", "thrust keeps Up"}}},
        ControlsCase{"OneKeyForTwoActions",
                     "[keys.player2]\nspecial1 = j\nspecial2 = J\n",
                     {{1, Action::Special1, kJ}},
                     {{"[keys.player2] special2 = j", "player 2's special1", "special2 keeps z"}}},
        ControlsCase{"GivenTwice",
                     "[keys.player1]\nthrust = j\nthrust = k\n",
                     {},
                     {{"[keys.player1] thrust is given more than once", "thrust keeps Up"}}},
        ControlsCase{"ControlBytesQuoted", "[keys.player1]\nthrust = \x1b[2J\n", {}, {{"'\\x1B[2J'"}}}),
    [](const ::testing::TestParamInfo<ControlsCase>& info) { return std::string(info.param.name); });

TEST(ControlSettings, PadButtonsOfOnesOwn) {
    const LoadedControls loaded = ControlsOf(
        "[pad.player1]\nthrust = B\nright_weapon = righttrigger\n"
        "[pad.player2]\nbrake = a\nspecial1 = start\nspecial2 = b\n");
    // Only three of the five entries can be used, so only these three differ from the default
    // buttons.
    ActionKeys want = DefaultPadButtons();
    want[0][static_cast<size_t>(Action::Thrust)] = static_cast<int>(PadButton::B);
    want[0][static_cast<size_t>(Action::RightWeapon)] = static_cast<int>(PadButton::RightTrigger);
    want[1][static_cast<size_t>(Action::Special2)] = static_cast<int>(PadButton::B);
    EXPECT_EQ(loaded.controls.padButtons, want);
    EXPECT_EQ(loaded.controls.keys, DefaultKeys()) << "the keyboard's keys are another section's";
    // Both problems must be there before they are read by index. Their order is not the text's:
    // the unknown button comes first, though the clash over a stands on an earlier line.
    ASSERT_EQ(loaded.problems.size(), 2u) << ::testing::PrintToString(loaded.problems);
    // Each pad is its player's own: player 1's b does not stand in player 2's way.
    EXPECT_NE(loaded.problems[0].find("[pad.player2] special1 = 'start' names no button"), std::string::npos)
        << loaded.problems[0];
    EXPECT_NE(loaded.problems[0].find("special1 keeps x"), std::string::npos) << loaded.problems[0];
    EXPECT_NE(loaded.problems[1].find("[pad.player2] brake = a: that button is player 2's confirm"),
              std::string::npos)
        << loaded.problems[1];
    // brake has no pad button by default, so there is none for the message to name.
    EXPECT_NE(loaded.problems[1].find("brake keeps no button"), std::string::npos) << loaded.problems[1];
}

}  // namespace
}  // namespace spaceduel
