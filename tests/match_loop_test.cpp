#include <gtest/gtest.h>

#include "core/key_codes.h"
#include "core/run_status.h"
#include "game_test.h"
#include "match/match_loop.h"
#include "tools/scripted_run.h"

namespace spaceduel {
namespace {

class MatchLoop : public GameTest {};

TEST_F(MatchLoop, RunOpensTheScreenAndSetsUpTheData) {
    HeadlessPlatform run;  // no keys: stops at the first read
    PlayScriptedRun(run);
    EXPECT_TRUE(run.ScreenOpen());
    EXPECT_EQ(game.Purses[1].money, 750);
    EXPECT_EQ(game.Purses[2].keptClass, ClassNone);
    EXPECT_EQ(game.Players[2].playerFlag, 0);
    EXPECT_EQ(game.ShipClasses[3].name, "Battler");
    EXPECT_EQ(game.runStatus.round, 1);
}

TEST_F(MatchLoop, MoneyFloorRaisesOnlyLowPurses) {
    const std::pair<int16, int16> cases[] = {{0, 750}, {749, 750}, {750, 750}, {1000, 1000}, {-20, 750}};
    for (auto [start, want] : cases) {
        game.Purses[1].money = start;
        game.Purses[2].money = 900;
        ApplyMoneyFloor();
        EXPECT_EQ(game.Purses[1].money, want) << start;
        EXPECT_EQ(game.Purses[2].money, 900);
    }
}

TEST_F(MatchLoop, EscapeWaitReadsEverythingUpToEsc) {
    // Letters, the 0 and scan code of an arrow, Enter, Space and Ctrl-Q are
    // dropped.
    pf.PushKeys({'a', kExtendedPrefix, kScanUp, kEnter, kSpace, kCtrlQ, kEsc, 'x'});
    game.lastKey = ' ';
    WaitForEscape();
    EXPECT_EQ(game.lastKey, kEsc);
    EXPECT_EQ(pf.KeysLeft(), 1u);

    WaitForEscape();  // already Esc, as after a quit: nothing more is read
    EXPECT_EQ(pf.KeysLeft(), 1u);
}

}  // namespace
}  // namespace spaceduel
