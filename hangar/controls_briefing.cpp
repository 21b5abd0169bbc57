#include "hangar/controls_briefing.h"

#include "core/game_data.h"
#include "platform/platform.h"
#include "render/ship_drawing.h"
#include "text/stroke_font.h"
#include "text/text_helpers.h"

namespace spaceduel {

namespace {

constexpr uint8_t kEsc = 27;

void PlaceForBattle(Ship& ship, int16 x, int16 y, int16 heading) {
    ship.x = x;
    ship.y = y;
    ship.heading = heading;
    ship.speed = 0;
    ship.exactX = x;
    ship.exactY = y;
}

}  // namespace

void RunControlsBriefing() {
    Platform& pf = platform();
    pf.ClearScreen();
    // The ships still stand where the shop showed them, noses up.
    DrawShip(Players[1]);
    DrawShip(Players[2]);
    pf.SetDrawColour(15);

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

    do {
        lastKey = pf.WaitKey();
    } while (lastKey != kEsc);

    pf.ClearScreen();
    PlaceForBattle(Players[1], 500, 300, 90);
    PlaceForBattle(Players[2], 100, 100, 270);
}

}  // namespace spaceduel
