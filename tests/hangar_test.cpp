#include "match/hangar.h"

#include <gtest/gtest.h>

#include "core/key_codes.h"
#include "core/run_status.h"
#include "game_test.h"
#include "screen_compare.h"
#include "tools/scripted_run.h"

namespace spaceduel {
namespace {

class Hangar : public GameTest {};

TEST_F(Hangar, TellsWhichScreenItIsOn) {
    struct Case {
        std::initializer_list<uint8_t> keys;
        Phase phase;
    };
    // Both confirm; both cursors go Up to "Done"; Esc.
    const Case cases[] = {
        {{kEnter}, Phase::Selection},
        {{kEnter, kSpace}, Phase::Shop},
        {{kEnter, kSpace, 0, kScanUp, 'w'}, Phase::Controls},
    };
    for (const Case& c : cases) {
        ResetGameData();
        SetUpGameData();
        game.runStatus.phase = Phase::Selection;
        game.runStatus.round = 1;
        pf.PushKeys(c.keys);
        EXPECT_THROW(RunHangar(), RunStopped);
        EXPECT_EQ(game.runStatus.phase, c.phase);
        EXPECT_EQ(game.runStatus.round, 1);
    }

    pf.PushKeys({kEnter, kSpace, 0, kScanUp, 'w', kEsc});
    RunHangar();
    EXPECT_EQ(game.runStatus.phase, Phase::Controls);
    EXPECT_EQ(CountLit(0, 0, 639, 479), 0);  // the screen is clear for the duel
    EXPECT_EQ(game.Players[1].x, 500);
    EXPECT_EQ(game.Players[2].heading, 270);
}

TEST_F(Hangar, AScriptedFirstHangarFromSelectionToTheControls) {
    std::vector<ScriptedKey> keys;
    auto press = [&](std::initializer_list<uint8_t> codes) {
        for (uint8_t c : codes) keys.push_back({0, c});
    };
    press({0, kScanRight, 0, kScanRight, kEnter});  // player 1: Battler (600)
    press({'d', kSpace});                           // player 2: Space Voyager (450)
    for (int i = 0; i < 8; ++i) press({0, kScanDown});
    press({0, kScanRight});  // player 1: turning speed on line 9 (75)
    for (int i = 0; i < 6; ++i) press({'x'});
    press({'a', 'd', 'a'});  // player 2: weapon range on line 7 (150) twice, then too poor
    for (int i = 0; i < 9; ++i) press({0, kScanDown});  // player 1 to "Done"
    for (int i = 0; i < 7; ++i) press({'w'});           // player 2 up past line 1 to "Done"

    HeadlessPlatform run(keys);
    PlayScriptedRun(run);

    EXPECT_EQ(game.runStatus.phase, Phase::Controls);
    EXPECT_EQ(game.runStatus.round, 1);
    EXPECT_EQ(run.KeysLeft(), 0u);
    EXPECT_EQ(game.Purses[1].money, 750 - 600 - 75);
    EXPECT_EQ(game.Purses[2].money, 750 - 450 - 300);
    EXPECT_EQ(game.Purses[1].keptClass, ClassBattler);
    EXPECT_EQ(game.Purses[2].keptClass, ClassSpaceVoyager);
    EXPECT_EQ(game.Players[1].turningSpeed, 20);
    EXPECT_EQ(game.Players[2].weaponRange, 50 + 2 * 25);
    EXPECT_EQ(game.Players[1].hull, 125);
    EXPECT_EQ(game.Players[2].maxEnergy, 100);
    // The controls screen shows the ships where the shop put them.
    EXPECT_EQ(game.Players[1].x, 425);
    EXPECT_EQ(game.Players[2].x, 175);
    EXPECT_EQ(CentredTextDifferences(300, 400, "Press ESC when ready...", 15), 0);
}

}  // namespace
}  // namespace spaceduel
