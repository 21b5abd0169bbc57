#include "match/settlement.h"

#include <string>

#include "core/game_data.h"
#include "core/game_state.h"
#include "core/random.h"
#include "platform/screen.h"
#include "text/stroke_font.h"
#include "text/text_helpers.h"

namespace spaceduel {

namespace {

// One player's row: a lost ship is only named lost; a survivor is paid its
// winnings less the repair of its hull, and repaired.
void SettlePlayer(int p, int y) {
    Ship& ship = game.Players[p];
    int16& money = game.Purses[p].money;
    if (ship.hull <= 0) {
        DrawText(200, y, "SHIP DESTROYED");
        return;
    }
    game.scratchCounter = static_cast<int16>(250 + Random(101));
    const int16 winnings = game.scratchCounter;
    const int16 repair = static_cast<int16>(ship.maxHull - ship.hull);
    int16 total = money;
    AddMoney(total, winnings - repair);
    DrawText(200, y,
             "MONEY:" + NumberText(money) + " +Winnings:" + NumberText(winnings) + " -Repair cost:" +
                 NumberText(repair) + " =" + NumberText(total));
    money = total;
    ship.hull = ship.maxHull;
}

}  // namespace

// Drawn over the duel's last picture, along the top of the arena.
void ShowSettlement() {
    IndexedFrame& screen = Screen();
    screen.SetDrawColour(15);
    DrawText(0, 0, "STATUS:");
    DrawText(0, 20, "Player 1:");
    DrawText(0, 30, "Player 2:");

    // The class each ship shows now, so a disguise is listed as worn.
    screen.SetDrawColour(14);
    DrawText(60, 20, game.ShipClasses[game.Players[1].shipClass].name);
    DrawText(60, 30, game.ShipClasses[game.Players[2].shipClass].name);

    // Player 1 draws the winnings first; a lost ship draws nothing.
    screen.SetDrawColour(10);
    SettlePlayer(1, 20);
    SettlePlayer(2, 30);

    DrawText(300, 40, "PRESS ESC TO CONTINUE...");
}

}  // namespace spaceduel
