// The keys screen: a new key or button is taken when it can stand and
// refused as the settings file refuses it, and what stands is kept.

#include "menu/keys_screen.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "core/key_codes.h"
#include "game_test.h"

namespace spaceduel {
namespace {

int Key(const char* name) { return *KeyNamed(name); }
Press KeyPress(const char* name) { return {.pad = false, .player = -1, .key = Key(name), .cancel = false}; }
Press ButtonPress(PadButton b) { return {.pad = true, .player = 0, .key = static_cast<int>(b), .cancel = false}; }
int At(const ActionKeys& keys, int player, Action a) {
    return keys[static_cast<size_t>(player)][static_cast<size_t>(a)];
}

TEST(KeysScreen, AKeyOrButtonStandsOnlyWhereTheSettingsFileLetsItStand) {
    PlayerKeys moved;  // player 1's thrust already on j, so Up is free
    moved.keys[0][static_cast<size_t>(Action::Thrust)] = Key("j");
    struct Case {
        const char* what;
        int column;
        Action action;
        Press press;
        const char* refusal;  // empty: taken
    };
    const Case cases[] = {
        {"a free key", 1, Action::Special2, KeyPress("y"), ""},
        {"another player's key", 0, Action::Special1, KeyPress("w"), "that key plays thrust of player 2"},
        {"a key chosen already", 1, Action::Confirm, KeyPress("j"), "that key plays thrust of player 1"},
        {"a default given up", 0, Action::Brake, KeyPress("Up"), ""},
        {"its own key again", 0, Action::Thrust, KeyPress("Up"), ""},
        {"the same player's other key", 0, Action::TurnLeft, KeyPress("Right"), "that key plays turn right of player 1"},
        {"a pad's button for a key", 0, Action::Brake, ButtonPress(PadButton::B), "that is a button of a pad: press a key"},
        {"a key for a pad", 2, Action::Brake, KeyPress("b"), "that is a key: press a button of a pad"},
        {"a free button", 2, Action::Thrust, ButtonPress(PadButton::B), ""},
        {"the player's own button", 3, Action::Special1, ButtonPress(PadButton::Y), "that button plays special2 of player 2"},
        {"the other pad's button is that pad's", 2, Action::Special1, ButtonPress(PadButton::RightShoulder),
         "that button plays right weapon of player 1"},
        {"a button nobody binds", 2, Action::Confirm, ButtonPress(PadButton::Start),
         "the d-pad, start and back play the same for everyone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const KeyChange change = ChangeKey(moved, c.column, c.action, c.press);
        EXPECT_EQ(change.refusal, c.refusal);
        EXPECT_EQ(change.taken, std::string(c.refusal).empty());
        if (!change.taken) continue;
        const ActionKeys& now = c.column >= 2 ? change.keys.padButtons : change.keys.keys;
        EXPECT_EQ(At(now, c.column % 2, c.action), c.press.key);
        // Nothing else moved.
        ActionKeys before = c.column >= 2 ? moved.padButtons : moved.keys;
        before[static_cast<size_t>(c.column % 2)][static_cast<size_t>(c.action)] = c.press.key;
        EXPECT_EQ(now, before);
    }
}

class KeysScreenRun : public GameTest {
protected:
    KeysScreenRun() {
        device.nextPress = [this] {
            Press p = presses.front();
            presses.pop_front();
            return p;
        };
        device.keepKeys = [this](const ActionKeys& k, const ActionKeys& b) {
            kept.push_back({k, b});
            return keepError;
        };
    }
    MenuDevice device;
    std::deque<Press> presses;
    std::vector<PlayerKeys> kept;
    std::string keepError;
};

TEST_F(KeysScreenRun, ATakenKeyIsKeptAtOnceAndARefusedOneIsNot) {
    PlayerKeys keys;
    // Player 1's thrust (third row, first column) to j; then player 2's
    // (one column right) to j too, refused; then esc while a key is asked.
    pf.PushKeys({kExtendedPrefix, kScanDown, kExtendedPrefix, kScanDown, kEnter});
    presses.push_back(KeyPress("j"));
    pf.PushKeys({kExtendedPrefix, kScanRight, kEnter});
    presses.push_back(KeyPress("j"));
    pf.PushKeys({kEnter});
    presses.push_back({.pad = false, .player = -1, .key = 41, .cancel = true});
    pf.PushKeys({kEsc});
    EXPECT_TRUE(RunKeysScreen(keys, device));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(At(kept[0].keys, 0, Action::Thrust), Key("j"));
    EXPECT_EQ(At(keys.keys, 0, Action::Thrust), Key("j"));
    EXPECT_EQ(At(keys.keys, 1, Action::Thrust), Key("w"));
    EXPECT_TRUE(presses.empty());
}

TEST_F(KeysScreenRun, TheDefaultsComeBackAndCtrlQLeavesTheGame) {
    PlayerKeys keys;
    keys.keys[1][static_cast<size_t>(Action::Confirm)] = Key("Tab");
    keys.padButtons[0][static_cast<size_t>(Action::Thrust)] = static_cast<int>(PadButton::B);
    keepError = "spaceduel: settings not saved: no room";
    // Up from the first row wraps to "back"; once more is the defaults' row.
    pf.PushKeys({kExtendedPrefix, kScanUp, kExtendedPrefix, kScanUp, kEnter, kCtrlQ});
    EXPECT_FALSE(RunKeysScreen(keys, device));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(keys.keys, DefaultKeys());
    EXPECT_EQ(keys.padButtons, DefaultPadButtons());
    // The reason it was not kept is on the screen.
    EXPECT_GT(CountColour(0, 420, 639, 425, 12), 0);
}

}  // namespace
}  // namespace spaceduel
