/*
 * Shows both ships with their keys, waits for Esc, then moves the ships to their battle start. The
 * drawing uses the positions the shop left, so the move comes last.
 */
#include "hangar/controls_briefing.h"

#include "core/game_data.h"
#include "core/game_state.h"
#include "core/key_codes.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "render/ship_drawing.h"
#include "text/stroke_font.h"
#include "text/text_helpers.h"

namespace spaceduel {

namespace {

void PlaceForBattle(Ship& ship, BattleStart start) {
    ship.x = start.x;
    ship.y = start.y;
    ship.heading = start.heading;
    ship.speed = 0;
    // Motion works on the exact position, so it must match the pixels, or the ship would fly on
    // from its hangar place.
    ship.exactX = start.x;
    ship.exactY = start.y;
}

}  // namespace

void RunControlsBriefing() {
    Platform& pf = platform();
    IndexedFrame& screen = Screen();
    screen.Clear();
    // The ships still stand where the shop showed them, noses up.
    DrawShip(game.Players[1]);
    DrawShip(game.Players[2]);
    screen.SetDrawColour(15);

    // Player 1's keys form a cross around (425, 200), player 2's the same cross around (175, 200).
    DrawTextCentred(425, 180, "UP");
    DrawTextCentred(425, 220, "DOWN");
    DrawTextCentred(500, 200, "RIGHT");
    DrawTextCentred(350, 200, "LEFT");
    DrawText(425, 250, "Pgup   - Activate Right Weapon");
    DrawText(425, 260, "Home   - Activate Left Weapon");
    DrawText(425, 270, "Pgdn   - Special 1");
    DrawText(425, 280, "End    - Special 2");

    DrawTextCentred(175, 180, "w");
    DrawTextCentred(175, 220, "x");
    DrawTextCentred(250, 200, "d");
    DrawTextCentred(100, 200, "a");
    DrawText(175, 250, "e   - Activate Right Weapon");
    DrawText(175, 260, "q   - Activate Left Weapon");
    DrawText(175, 270, "c   - Special 1");
    DrawText(175, 280, "z    - Special 2");

    DrawTextCentred(300, 400, "Press ESC when ready...");

    // Reads before testing, so an Esc still in lastKey from an earlier screen cannot skip this
    // one.
    do {
        game.lastKey = pf.WaitKey();
    } while (game.lastKey != kEsc);

    screen.Clear();
    PlaceForBattle(game.Players[1], kBattleStart[1]);
    PlaceForBattle(game.Players[2], kBattleStart[2]);
}

}  // namespace spaceduel
