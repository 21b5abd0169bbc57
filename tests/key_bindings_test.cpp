/*
 * Checks the way from a key's name to the codes the game reads. Names resolve to USB HID usage
 * numbers, and ChooseKeys settles a list of choices against both players' default keys so that one
 * key does not play two actions. The table it returns goes through KeyMap into Controls, which is
 * then pressed, released and asked for repeats at times the test supplies. Refused choices come
 * back beside the table, which stays complete because a refused action falls back to its default
 * key.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/key_codes.h"
#include "platform/pc/controls.h"
#include "platform/pc/key_bindings.h"

namespace spaceduel {
namespace {

// USB HID usages of the keys below.
constexpr int kA = 4, kE = 8, kJ = 13, kQ = 20, kW = 26, kX = 27, kEnter = 40, kComma = 54, kF1 = 58;
constexpr int kPgUp = 75, kUp = 82, kDown = 81, kPad5 = 93;

TEST(KeyBindings, KeysByName) {
    struct Case {
        const char* name;
        std::optional<int> key;
    };
    // Case is ignored, and a key can answer to its character as well as its name, as the comma
    // does. Digits follow the HID order, where 0 comes after 9: "1" is 30 and "0" is 39. A miss
    // gives an empty optional, not some default key.
    const Case cases[] = {
        {"w", kW},
        {"W", kW},
        {"Up", kUp},
        {"up", kUp},
        {"PGUP", kPgUp},
        {"Keypad5", kPad5},
        {"enter", kEnter},
        {"Comma", kComma},
        {",", kComma},
        {"F1", kF1},
        {"1", 30},
        {"0", 39},
        // The window's keys, Esc and the modifiers are nobody's.
        {"Esc", std::nullopt},
        {"Escape", std::nullopt},
        {"F8", std::nullopt},
        {"F9", std::nullopt},
        {"F11", std::nullopt},
        {"F12", std::nullopt},
        {"Pause", std::nullopt},
        {"Shift", std::nullopt},
        {"Ctrl", std::nullopt},
        {"", std::nullopt},
        {"Up Arrow", std::nullopt},
        {"ww", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(KeyNamed(c.name), c.key) << c.name;
    // Every default key is called by a name that names it.
    for (const auto& player : DefaultKeys()) {
        for (int key : player) EXPECT_EQ(KeyNamed(KeyName(key)), key) << KeyName(key);
    }
    EXPECT_EQ(ActionNamed("Right_Weapon"), Action::RightWeapon);
    EXPECT_EQ(ActionNamed("fire"), std::nullopt);
}

struct ChoiceCase {
    const char* what;
    std::vector<KeyChoice> choices;
    // Where the checked actions end up, and the choices refused: (index of
    // the choice, the player and action in the way).
    std::vector<KeyChoice> inForce;
    // The KeyChoice says who holds the wanted key; its key field is a 0 filler that the test does
    // not compare.
    std::vector<std::pair<size_t, KeyChoice>> refused;
};

TEST(KeyBindings, OneKeyPlaysOneAction) {
    // A choice is judged by where the other actions end up, not by their defaults. In the swap,
    // Thrust may take Down because Brake leaves it later in the list. In the double refusal,
    // Thrust wants X, which player 2's Brake holds, so Thrust falls back to Up, and that in turn
    // denies Up to Brake. The refusals are still listed in the order of the choices, Brake first.
    const ChoiceCase cases[] = {
        {"a free key", {{0, Action::Thrust, kJ}}, {{0, Action::Thrust, kJ}, {0, Action::Brake, kDown}}, {}},
        {"the other player's key",
         {{0, Action::Thrust, kW}},
         {{0, Action::Thrust, kUp}, {1, Action::Thrust, kW}},
         {{0, {1, Action::Thrust, 0}}}},
        {"two actions swap their keys",
         {{0, Action::Thrust, kDown}, {0, Action::Brake, kUp}},
         {{0, Action::Thrust, kDown}, {0, Action::Brake, kUp}},
         {}},
        {"a key chosen twice stays with the first",
         {{1, Action::Special1, kJ}, {1, Action::Special2, kJ}},
         {{1, Action::Special1, kJ}, {1, Action::Special2, 29}},
         {{1, {1, Action::Special1, 0}}}},
        {"a refusal gives back a default that refuses another choice",
         {{0, Action::Brake, kUp}, {0, Action::Thrust, kX}},
         {{0, Action::Thrust, kUp}, {0, Action::Brake, kDown}},
         {{0, {0, Action::Thrust, 0}}, {1, {1, Action::Brake, 0}}}},
        {"a key whose action moves away",
         {{1, Action::LeftWeapon, kA}, {1, Action::TurnLeft, kJ}},
         {{1, Action::LeftWeapon, kA}, {1, Action::TurnLeft, kJ}},
         {}},
    };
    for (const ChoiceCase& c : cases) {
        const ChosenKeys chosen = ChooseKeys(c.choices);
        for (const KeyChoice& k : c.inForce) {
            EXPECT_EQ(chosen.keys[static_cast<size_t>(k.player)][static_cast<size_t>(k.action)], k.key)
                << c.what << ": " << ActionName(k.action);
        }
        // The loop below indexes chosen.refused by the expected list's positions, so a wrong size
        // has to end the test here.
        ASSERT_EQ(chosen.refused.size(), c.refused.size()) << c.what;
        for (size_t i = 0; i < c.refused.size(); ++i) {
            const auto& [index, other] = c.refused[i];
            EXPECT_EQ(chosen.refused[i].choice.action, c.choices[index].action) << c.what;
            EXPECT_EQ(chosen.refused[i].choice.key, c.choices[index].key) << c.what;
            EXPECT_EQ(chosen.refused[i].otherPlayer, other.player) << c.what;
            EXPECT_EQ(chosen.refused[i].otherAction, other.action) << c.what;
        }
    }
}

TEST(KeyBindings, AChosenKeyGivesTheCodesOfTheActionsOwnKey) {
    // Player 1 thrusts with j and brakes with Up; player 2's left weapon is on ','.
    const ChosenKeys chosen =
        ChooseKeys({{0, Action::Thrust, kJ}, {0, Action::Brake, kUp}, {1, Action::LeftWeapon, kComma}});
    // The presses below need all three choices in force. Up is free for Brake because Thrust has
    // moved to j.
    ASSERT_TRUE(chosen.refused.empty());
    Controls c{KeyMap(chosen.keys)};
    const std::vector<uint8_t> up = {kExtendedPrefix, kScanUp}, down = {kExtendedPrefix, kScanDown};
    EXPECT_EQ(c.KeyDown(kJ, U'j', {}, 0).AsVector(), up);
    EXPECT_EQ(c.KeyDown(kUp, 0, {}, 0).AsVector(), down);
    EXPECT_EQ(c.KeyDown(kDown, 0, {}, 0).count, 0) << "brake's own key plays nothing now";
    EXPECT_EQ(c.KeyDown(kComma, U',', {}, 0).AsVector(), std::vector<uint8_t>{'q'});
    EXPECT_EQ(c.KeyDown(kE, U'e', {}, 0).AsVector(), std::vector<uint8_t>{'e'}) << "a key left alone";
    // q plays nothing now, but Ctrl-Q still ends the game.
    EXPECT_EQ(c.KeyDown(kQ, U'q', {}, 0).count, 0);
    KeyModifiers ctrl;
    ctrl.ctrl = true;
    // The q pressed above is still held; letting it go makes the next KeyDown a fresh press.
    c.KeyUp(kQ);
    EXPECT_EQ(c.KeyDown(kQ, U'q', ctrl, 0).AsVector(), std::vector<uint8_t>{kCtrlQ});
    // A held chosen key repeats as the action's own key.
    c.ReleaseAll();
    c.KeyDown(kJ, U'j', {}, 0);
    // The press was stamped 0, so by 500 ms one repeat is due. It carries the prefix and the scan
    // code together in one KeyCodes.
    const std::vector<KeyCodes> due = c.Due(500 * kNanosPerMs, {});
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].AsVector(), up);
}

}  // namespace
}  // namespace spaceduel
