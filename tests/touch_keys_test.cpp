#include "platform/web/touch_keys.h"

#include <gtest/gtest.h>

#include "platform/pc/key_table.h"

namespace spaceduel {
namespace {

// A touch control gives the game what its player's key gives, through the
// same steps a key of the keyboard takes (its label, then the key table).
TEST(TouchKeys, EachActionPressesItsPlayersKey) {
    for (int player : {1, 2}) {
        for (int i = 0; i <= static_cast<int>(Action::Escape); ++i) {
            const Action action = static_cast<Action>(i);
            const TouchKey key = TouchKeyOf(player, action);
            ASSERT_NE(key.usage, 0) << "player " << player << " " << kActions[i].name;
            EXPECT_EQ(TranslateKey(KeyForPress(key.usage, key.label), KeyModifiers{}), DefaultKeyCodes(player, action))
                << "player " << player << " " << kActions[i].name;
        }
    }
}

TEST(TouchKeys, TheCursorBlockNotTheKeypadAndLettersByTheirLabel) {
    EXPECT_EQ(TouchKeyOf(1, Action::Thrust).usage, 82);  // ArrowUp, not the keypad's 8
    EXPECT_EQ(TouchKeyOf(1, Action::Confirm).usage, usage::kEnter);
    EXPECT_EQ(TouchKeyOf(2, Action::Thrust).label, U'w');
    EXPECT_EQ(TouchKeyOf(1, Action::Thrust).label, U'\0');
}

TEST(TouchKeys, QuitHasNoKeyOfItsOwn) { EXPECT_EQ(TouchKeyOf(1, Action::Quit).usage, 0); }

}  // namespace
}  // namespace spaceduel
