// The title menu on the headless platform: its moves and what they choose,
// typed lines, the recordings' screen, and that none of it touches the run.

#include "menu/title_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game_state.h"
#include "core/key_codes.h"
#include "game_test.h"
#include "menu/menu_page.h"

namespace spaceduel {
namespace {

constexpr uint8_t kUp = kScanUp, kDown = kScanDown, kLeft = kScanLeft, kRight = kScanRight;

class TitleMenuTest : public GameTest {
protected:
    TitleMenuTest() {
        device.typing = [this](bool asItself) { typingCalls.push_back(asItself); };
        input.recordings = {{"/r/2027-01-02_10-00-00.keys", "2027-01-02 10:00:00"},
                            {"/r/2027-01-01_09-00-00.keys", "2027-01-01 09:00:00"}};
    }

    // Keys as the game reads them: Ext(scan) an extended key, anything else a plain code.
    static void PushTo(HeadlessPlatform& p, const std::vector<int>& keys) {
        for (const int k : keys) {
            if (k >= 256) {
                p.PushKeys({kExtendedPrefix, static_cast<uint8_t>(k - 256)});
            } else {
                p.PushKeys({static_cast<uint8_t>(k)});
            }
        }
    }
    void Keys(std::initializer_list<int> keys) { PushTo(pf, keys); }
    static constexpr int Ext(uint8_t scan) { return 256 + scan; }
    void Type(const std::string& text) {
        for (const char c : text) pf.PushKeys({static_cast<uint8_t>(c)});
    }

    MenuResult Run() { return RunTitleMenu(input, device); }

    MenuInput input;
    MenuDevice device;
    std::vector<bool> typingCalls;
};

TEST_F(TitleMenuTest, EitherPlayersKeysMoveAndTakeALine) {
    struct Case {
        const char* what;
        std::vector<int> keys;
        MenuMode mode;
    };
    const Case cases[] = {
        {"enter on the first line", {kEnter}, MenuMode::TwoPlayers},
        {"down and enter", {Ext(kDown), kEnter}, MenuMode::Computer},
        {"player 2's brake and space", {'x', kSpace}, MenuMode::Computer},
        {"up wraps round to quit", {Ext(kUp), kEnter}, MenuMode::Quit},
        {"player 2's brake twice, thrust once", {'x', 'x', 'w', kSpace}, MenuMode::Computer},
        {"host", {Ext(kDown), Ext(kDown), Ext(kDown), Ext(kDown), kEnter}, MenuMode::Host},
        {"esc goes to quit, a second leaves", {kEsc, kEsc}, MenuMode::Quit},
        {"ctrl-q leaves at once", {'x', kCtrlQ}, MenuMode::Quit},
        {"other keys do nothing", {'7', Ext(kScanPgUp), kEnter}, MenuMode::TwoPlayers},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessPlatform fresh;
        PlatformInstall here(fresh);
        PushTo(fresh, c.keys);
        const MenuResult result = Run();
        EXPECT_EQ(result.mode, c.mode);
        EXPECT_EQ(fresh.KeysLeft(), 0u);
    }
}

TEST_F(TitleMenuTest, TheComputersLevelSeatTheSoundAndFlashingChangeInPlace) {
    input.choices.mode = MenuMode::Computer;  // the menu opens on the line last played
    input.volume = 40;
    Keys({Ext(kDown), Ext(kRight),          // level: normal -> hard
          Ext(kDown), Ext(kLeft),           // seat: 2 -> 1
          Ext(kDown), Ext(kDown), Ext(kDown), Ext(kDown), Ext(kDown), Ext(kRight), Ext(kRight),  // volume 60
          Ext(kDown), kEnter,               // reduced flashing on
          Ext(kUp), Ext(kUp), Ext(kUp), Ext(kUp), Ext(kUp), Ext(kUp), Ext(kUp), Ext(kUp), kEnter});
    const MenuResult result = Run();
    EXPECT_EQ(result.mode, MenuMode::Computer);
    EXPECT_EQ(result.choices.mode, MenuMode::Computer);
    EXPECT_EQ(std::string(kMenuLevels[result.choices.level]), "hard");
    EXPECT_EQ(result.choices.computerSeat, 1);
    EXPECT_EQ(result.volume, 60);
    EXPECT_TRUE(result.reducedFlashing);
}

TEST_F(TitleMenuTest, TheVolumeStaysWithinItsRangeAndEnterSwitchesTheSound) {
    struct Case {
        int volume;
        std::vector<int> keys;  // on the sound's line
        int after;
    };
    const Case cases[] = {
        {90, {Ext(kRight), Ext(kRight)}, 100},
        {30, {Ext(kLeft), Ext(kLeft), Ext(kLeft), Ext(kLeft)}, 0},
        {90, {kEnter}, 0},
        {0, {kEnter}, 100},
        {0, {'d'}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        HeadlessPlatform fresh;
        PlatformInstall here(fresh);
        input.choices.mode = MenuMode::Quit;
        input.volume = c.volume;
        PushTo(fresh, {Ext(kUp), Ext(kUp)});
        PushTo(fresh, c.keys);
        fresh.PushKeys({kCtrlQ});
        EXPECT_EQ(Run().volume, c.after);
    }
}

TEST_F(TitleMenuTest, TheLitLineStandsOnItsBar) {
    input.choices.mode = MenuMode::Watch;
    Keys({Ext(kDown)});
    EXPECT_THROW(Run(), RunStopped);
    // Its row: the window offers no "play a friend" above it.
    const int lit = static_cast<int>(TitleLine::Keys) - 1;
    for (int line = 0; line < kTitleLineCount - 1; ++line) {
        const int y = kMenuFirstRowY + line * kMenuRowStep;
        EXPECT_EQ(CountColour(140, y - 5, 500, y + 9, kMenuBarColour) > 0, line == lit) << line;
    }
    EXPECT_GT(CountColour(0, kMenuTitleY, 639, kMenuTitleY + 5, kMenuTitleColour), 0);
}

TEST_F(TitleMenuTest, TheMenuLeavesThePollsAndTheRandomGeneratorAsTheyWere) {
    game.random.seed = 12345;
    Keys({'x', 'x', Ext(kRight), kSpace, Ext(kUp), kEnter});
    Run();
    EXPECT_EQ(pf.Polls(), 0);
    EXPECT_EQ(game.random.seed, 12345u);
}

TEST_F(TitleMenuTest, AnAddressIsTypedWithEveryKeyAsItself) {
    input.choices.joinAddress = "old";
    Keys({Ext(kDown), Ext(kDown), Ext(kDown), Ext(kDown), Ext(kDown), kEnter, 8, 8, 8});
    Type("10.0.0.7:4000");
    Keys({kEnter});
    const MenuResult result = Run();
    EXPECT_EQ(result.mode, MenuMode::Join);
    EXPECT_EQ(result.choices.joinAddress, "10.0.0.7:4000");
    EXPECT_EQ(typingCalls, (std::vector<bool>{true, false}));  // the players' keys again afterwards
}

TEST_F(TitleMenuTest, EscLeavesAnAddressAsItWasAndAnEmptyOneIsNotJoined) {
    input.choices.mode = MenuMode::Join;
    input.choices.joinAddress = "host.lan";
    Keys({kEnter, 'x', kEsc});       // typed, then left: the address stays
    Keys({kEnter, kEnter});          // typed again, and taken as it stands
    EXPECT_EQ(Run().choices.joinAddress, "host.lan");

    input.choices.joinAddress.clear();
    Keys({kEnter, kEnter, kCtrlQ});  // nothing typed: the menu stays
    const MenuResult result = Run();
    EXPECT_EQ(result.mode, MenuMode::Quit);
}

TEST_F(TitleMenuTest, ARecordingIsChosenFromTheNewestOrByName) {
    input.choices.mode = MenuMode::Watch;
    Keys({kEnter, Ext(kDown), kEnter});
    MenuResult result = Run();
    EXPECT_EQ(result.mode, MenuMode::Watch);
    EXPECT_EQ(result.watchFile, "/r/2027-01-01_09-00-00.keys");

    Keys({kEnter, Ext(kDown), Ext(kDown), kEnter});
    Type("/tmp/a.keys");
    Keys({kEnter});
    result = Run();
    EXPECT_EQ(result.watchFile, "/tmp/a.keys");

    Keys({kEnter, kEsc, kCtrlQ});  // back from the list to the menu, and out

    EXPECT_EQ(Run().mode, MenuMode::Quit);
}

TEST_F(TitleMenuTest, AMachineThatPicksTheFileItselfIsToldToWatchWithNoList) {
    input.offers.recordingList = false;
    input.choices.mode = MenuMode::Watch;
    Keys({kEnter});
    const MenuResult result = Run();
    EXPECT_EQ(result.mode, MenuMode::Watch);
    EXPECT_EQ(result.choices.mode, MenuMode::Watch);
    EXPECT_TRUE(result.watchFile.empty());
}

TEST_F(TitleMenuTest, AFriendsRoomIsMadeOrJoinedByAnInvitationThatReads) {
    input.offers.rooms = true;
    input.choices.mode = MenuMode::MakeRoom;  // the menu opens on "play a friend"
    std::vector<std::string> checked;
    device.checkInvitation = [&checked](const std::string& typed) {
        checked.push_back(typed);
        return typed == "HJK7MN/K7Q-4MZ" ? std::string() : std::string("no invitation");
    };
    Keys({kEnter, kEnter});
    EXPECT_EQ(Run().mode, MenuMode::MakeRoom);

    // One that does not read is told, and typed again from where it was.
    Keys({kEnter, Ext(kDown), kEnter});
    Type("nope");
    Keys({kEnter, kEnter, 8, 8, 8, 8});
    Type("HJK7MN/K7Q-4MZ");
    Keys({kEnter});
    const MenuResult joined = Run();
    EXPECT_EQ(joined.mode, MenuMode::JoinRoom);
    EXPECT_EQ(joined.choices.mode, MenuMode::JoinRoom);
    EXPECT_EQ(joined.invitation, "HJK7MN/K7Q-4MZ");
    EXPECT_EQ(checked, (std::vector<std::string>{"nope", "HJK7MN/K7Q-4MZ"}));

    // Esc goes back to the menu, Ctrl-Q leaves from the screen itself.
    Keys({kEnter, kEsc, kCtrlQ});
    EXPECT_EQ(Run().mode, MenuMode::Quit);
    Keys({kEnter, kCtrlQ});
    EXPECT_EQ(Run().mode, MenuMode::Quit);
}

TEST_F(TitleMenuTest, AFriendsRoomIsWatchedByARoomThatReads) {
    input.offers.rooms = true;
    input.choices.mode = MenuMode::MakeRoom;
    device.checkInvitation = [](const std::string&) { return std::string("not an invitation's row"); };
    device.checkWatchedRoom = [](const std::string& typed) {
        return typed == "HJK7MN" ? std::string() : std::string("no room");
    };
    // "watch a room" is the third row; one that does not read is told, and
    // typed again from where it was.
    Keys({kEnter, Ext(kDown), Ext(kDown), kEnter});
    Type("nope");
    Keys({kEnter, kEnter, 8, 8, 8, 8});
    Type("HJK7MN");
    Keys({kEnter});
    const MenuResult watched = Run();
    EXPECT_EQ(watched.mode, MenuMode::WatchRoom);
    EXPECT_EQ(watched.choices.mode, MenuMode::WatchRoom);
    EXPECT_EQ(watched.watchedRoom, "HJK7MN");
    EXPECT_TRUE(watched.invitation.empty());
    // Up from the first row wraps round to "back", the last.
    Keys({kEnter, Ext(kUp), kEnter, kCtrlQ});
    EXPECT_EQ(Run().mode, MenuMode::Quit);
}

TEST_F(TitleMenuTest, ANoticeIsShownUntilTheNextKey) {
    input.notice = "that recording cannot be watched";
    Keys({});
    EXPECT_THROW(Run(), RunStopped);
    EXPECT_GT(CountColour(0, kMenuNoticeY, 639, kMenuNoticeY + 5, kMenuNoticeColour), 0);
    Keys({Ext(kDown)});
    EXPECT_THROW(Run(), RunStopped);
    EXPECT_EQ(CountColour(0, kMenuNoticeY, 639, kMenuNoticeY + 5, kMenuNoticeColour), 0);
}

TEST_F(TitleMenuTest, OnlyTheLinesAMachineCanPlayAreOffered) {
    input.offers = {.network = false, .watching = false, .volume = false, .keys = true};
    input.choices.mode = MenuMode::Join;  // not offered: the menu opens on its first line
    // Two players, the computer, its level and seat, keys, reduced flashing, quit.
    Keys({Ext(kDown), Ext(kDown), Ext(kDown), Ext(kDown), Ext(kDown), kEnter, Ext(kDown), kEnter});
    const MenuResult result = Run();
    EXPECT_EQ(result.mode, MenuMode::Quit);
    EXPECT_TRUE(result.reducedFlashing);
    const int lastRowY = kMenuFirstRowY + 6 * kMenuRowStep;
    EXPECT_GT(CountColour(140, lastRowY - 5, 500, lastRowY + 9, kMenuBarColour), 0);  // quit, lit
    EXPECT_EQ(CountLit(0, lastRowY + kMenuRowStep - 5, 639, kMenuNoticeY - 10), 0);  // no eighth line
}

}  // namespace
}  // namespace spaceduel
