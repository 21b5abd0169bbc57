/*
 * Runs the controls screen against the headless platform, with each test scripting its keys
 * through pf. RunControlsBriefing returns once it reads Esc; if the script runs dry first, the
 * platform throws RunStopped, which Run() turns into false. A false result therefore means the
 * screen was still waiting, and its picture and the ships can be examined as they stood.
 */
#include "hangar/controls_briefing.h"

#include <gtest/gtest.h>

#include "core/key_codes.h"
#include "game_test.h"
#include "screen_compare.h"

namespace spaceduel {
namespace {

class ControlsBriefing : public GameTest {
protected:
    ControlsBriefing() {
        // Must come before the loop, which reads back the colours set here and passes them through
        // InitShip unchanged.
        SetUpGameData();
        // Ships as the shop leaves them: mid-half, nose up, well used.
        for (int p = 1; p <= 2; ++p) {
            Ship& s = game.Players[p];
            InitShip(s, {.firstColour = s.firstColour, .secondColour = s.secondColour, .weaponColour = s.weaponColour,
                         .maxHull = 200, .hull = 130, .rightWeapon = WeaponFuton, .leftWeapon = WeaponLaser,
                         .engineSpeed = 7, .turningSpeed = 20, .acceleration = 2, .breaksSpeed = 2,
                         .x = static_cast<int16>(p == 1 ? 425 : 175), .y = 200, .heading = 90, .speed = 4,
                         .shipClass = static_cast<int16>(p == 1 ? 3 : 2), .maxEnergy = 150, .energy = 90,
                         .recharge = 3, .weaponRange = 150});
            // Set after InitShip, which would overwrite the exact position and the mode. The exact
            // position disagrees with x and y on purpose, so a value left over from here shows up
            // in the Esc test.
            s.exactX = 33.5;
            s.exactY = 402.25;
            s.mode = ModeShielded;
            s.modeTimer = 17;
            s.missileLife = 8;
        }
    }

    bool Run() {
        try {
            RunControlsBriefing();
            return true;
        } catch (const RunStopped&) {
            return false;
        }
    }
};

TEST_F(ControlsBriefing, ShowsBothShipsWithTheirKeys) {
    EXPECT_FALSE(Run());
    EXPECT_EQ(ShipDifferences(game.Players[1]), 0);
    EXPECT_EQ(ShipDifferences(game.Players[2]), 0);
    // Some pixel must be lit within 13 pixels of each ship's centre, (425, 200) and (175, 200).
    EXPECT_GT(CountLit(412, 187, 438, 213), 0);
    EXPECT_GT(CountLit(162, 187, 188, 213), 0);

    struct Centred {
        int x, y;
        const char* text;
    };
    // The key names sit around each ship's centre, 20 pixels above and below and 75 to either
    // side: 425 + 75 = 500 and 425 - 75 = 350.
    const Centred words[] = {
        {425, 180, "UP"}, {425, 220, "DOWN"}, {500, 200, "RIGHT"}, {350, 200, "LEFT"},
        {175, 180, "w"},  {175, 220, "x"},    {250, 200, "d"},     {100, 200, "a"},
        {300, 400, "Press ESC when ready..."},
    };
    for (const Centred& w : words) EXPECT_EQ(CentredTextDifferences(w.x, w.y, w.text, 15), 0) << w.text;

    struct Line {
        int x, y;
        const char* text;
    };
    const Line lines[] = {
        {425, 250, "Pgup   - Activate Right Weapon"},
        {425, 260, "Home   - Activate Left Weapon"},
        {425, 270, "Pgdn   - Special 1"},
        {425, 280, "End    - Special 2"},
        {175, 250, "e   - Activate Right Weapon"},
        {175, 260, "q   - Activate Left Weapon"},
        {175, 270, "c   - Special 1"},
        {175, 280, "z    - Special 2"},
    };
    for (const Line& l : lines) EXPECT_EQ(TextDifferences(l.x, l.y, l.text, 15), 0) << l.text;
}

TEST_F(ControlsBriefing, OnlyEscEndsTheWaitAndNothingChangesMeanwhile) {
    EXPECT_FALSE(Run());
    // A copy of the picture, so the second run cannot alter it.
    const std::vector<uint8_t> waiting = Screen().Pixels();

    // Every code but Esc: the 0 and scan code of an arrow, Enter, space,
    // letters, Ctrl-Q.
    pf.PushKeys({kExtendedPrefix, kScanUp, kEnter, kSpace, 'q', kCtrlQ, kExtendedPrefix, kScanDown});
    EXPECT_FALSE(Run());
    // The last code pushed was also the last read, so all eight were consumed without ending the
    // wait.
    EXPECT_EQ(game.lastKey, kScanDown);
    EXPECT_TRUE(Screen().Pixels() == waiting);
}

TEST_F(ControlsBriefing, EscClearsTheScreenAndPutsBothShipsAtTheBattleStart) {
    pf.PushKeys({kExtendedPrefix, kScanUp, 'a', kEsc, 'x'});
    ASSERT_TRUE(Run());
    // Only the 'x' behind Esc remains: the screen stops reading at Esc and leaves later keys in
    // the queue.
    EXPECT_EQ(pf.KeysLeft(), 1u);
    EXPECT_EQ(game.lastKey, kEsc);
    EXPECT_EQ(CountLit(0, 0, 639, 479), 0);

    struct Start {
        int16 x, y, heading;
    };
    // Entry 0 is a filler so that the player number is the index. Player 1 already has heading 90,
    // so only player 2's turn from 90 to 270 proves that the heading is written.
    const Start start[3] = {{}, {500, 300, 90}, {100, 100, 270}};
    for (int p = 1; p <= 2; ++p) {
        SCOPED_TRACE(p);
        const Ship& s = game.Players[p];
        EXPECT_EQ(s.x, start[p].x);
        EXPECT_EQ(s.y, start[p].y);
        EXPECT_EQ(s.heading, start[p].heading);
        EXPECT_EQ(s.speed, 0);
        EXPECT_EQ(s.exactX, double(start[p].x));
        EXPECT_EQ(s.exactY, double(start[p].y));
        // Nothing else of the ship is touched.
        EXPECT_EQ(s.hull, 130);
        EXPECT_EQ(s.energy, 90);
        EXPECT_EQ(s.rightWeapon, WeaponFuton);
        EXPECT_EQ(s.mode, ModeShielded);
        EXPECT_EQ(s.modeTimer, 17);
        EXPECT_EQ(s.missileLife, 8);
        EXPECT_EQ(s.firstColour, p == 1 ? 4 : 2);
    }
}

}  // namespace
}  // namespace spaceduel
