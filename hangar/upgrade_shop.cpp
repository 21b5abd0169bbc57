/*
 * Paints both ships, their panels and one shared price list once, then handles key codes one by
 * one until both cursors stand on the last line. After the first painting only changed parts are
 * redrawn, so old marks, ships and amounts have to be removed before new ones appear. A buy code
 * goes through the price test to BuyItem, which changes the ship and purse in the global game
 * state and picks the redraw by the kind of change. The screen's fill colour is shared state: the
 * loop switches it between showing marks and removing them.
 */
#include "hangar/upgrade_shop.h"

#include <cstdint>
#include <string>

#include "core/game_state.h"
#include "core/default_keys.h"
#include "core/shop_purchase.h"
#include "hangar/hangar_panels.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "render/ship_drawing.h"
#include "text/stroke_font.h"
#include "text/text_helpers.h"

namespace spaceduel {

namespace {

// The price is only part of the text, so a price changed in the purchase code needs its label
// changed here too.
struct ShopLine {
    const char* text;
    int colour;
};

// The menu, item 1 first. Each left-mount weapon costs 50 more than its
// right twin, and every label names the price the shop charges.
constexpr ShopLine kShopLines[kShopItems + 1] = {
    {"", 0},
    {"Change first color", 5},
    {"Change second color", 5},
    {"Change weapon color", 5},
    {"Upgrade Max. Hull (100)", 15},
    {"Upgrade Max. Energy (100)", 4},
    {"Upgrade Recharge (200)", 4},
    {"Upgrade Weapon Range (150)", 9},
    {"Upgrade Engine Speed (200)", 11},
    {"Upgrade Turning Speed (75)", 10},
    {"Upgrade Acceleration (50)", 10},
    {"Upgrade Breaks Speed (50)", 10},
    {"Buy Right Laser (300)", 6},
    {"Buy Left Laser (350)", 6},
    {"Buy Right Launcher (300)", 6},
    {"Buy Left Launcher (350)", 6},
    {"Buy Right Futon (350)", 6},
    {"Buy Left Futon (400)", 6},
    {"Done", 14},
};

// Three filled blocks in the fill colour: white shows the cursor, black
// takes it away again.
constexpr char kCursorMark[] = {2, 4, ' ', 2, 0};

// Lines are 10 apart: item 1 stands at 280, just below the instructions, and item 18 at 450.
int LineY(int item) { return 270 + 10 * item; }

// Writes in whatever draw colour is set. At opening that is 14, left by the "Done" line, the same
// colour RedrawMoneyLine sets.
void DrawMoneyLine(int16 playerFlag, int16 money) {
    const std::string text = "Money: " + NumberText(money);
    DrawTextCentred(playerFlag == 1 ? 425 : 175, 230, text);
}

// Blanks the whole 200-wide strip first, or digits of a longer amount would show beside a shorter
// one. Leaves the fill black.
void RedrawMoneyLine(const Ship& ship, int16 money) {
    IndexedFrame& screen = Screen();
    screen.SetDrawColour(14);
    screen.SetFillColour(0);
    if (ship.playerFlag == 1)
        screen.FillBox(325, 230, 525, 239);
    else
        screen.FillBox(75, 230, 275, 239);
    DrawMoneyLine(ship.playerFlag, money);
}

void OpenShop() {
    IndexedFrame& screen = Screen();
    screen.Clear();
    screen.SetDrawColour(14);
    DrawText(425, 0, game.ShipClasses[game.Players[1].shipClass].name);
    DrawText(175, 0, game.ShipClasses[game.Players[2].shipClass].name);

    // The pose is written into the live ships. EraseShip gets nothing but the ship, so these
    // values must stay put while the shop is open.
    for (int p = 1; p <= 2; ++p) {
        game.Players[p].x = p == 1 ? 425 : 175;
        game.Players[p].y = 200;
        game.Players[p].heading = 90;
    }

    DrawHullEnergyPanel(game.Players[1]);
    DrawHullEnergyPanel(game.Players[2]);
    DrawStatPanel(game.Players[1]);
    DrawStatPanel(game.Players[2]);
    DrawShip(game.Players[1]);
    DrawShip(game.Players[2]);

    screen.SetDrawColour(15);
    DrawTextCentred(300, 250, "Choose with up and down keys,");
    DrawTextCentred(300, 260, "Buy with the left/right key. (The number in brackets is the price you need to pay)");

    // No line has colour -1, so item 1 sets its colour; items 2 and 3 share it and set nothing.
    int colour = -1;
    for (int item = 1; item <= kShopItems; ++item) {
        if (kShopLines[item].colour != colour) {
            colour = kShopLines[item].colour;
            screen.SetDrawColour(colour);
        }
        DrawTextCentred(300, LineY(item), kShopLines[item].text);
    }

    DrawMoneyLine(1, game.Purses[1].money);
    DrawMoneyLine(2, game.Purses[2].money);
}

// Expects a black fill and a step of 1 either way. It wraps at both ends: up from 1 gives 0 and so
// 18, down from 18 gives 19 and so 1. The new mark is drawn by the next pass of the shop's loop.
void MoveCursor(int& cursor, int x, int step) {
    DrawText(x, LineY(cursor), kCursorMark);  // the fill is black: this removes the mark
    cursor += step;
    if (cursor < 1) cursor = kShopItems;
    if (cursor > kShopItems) cursor = 1;
}

// Meets BuyItem's demand for enough money; a player who is short sees no change. The reference
// lets the price come straight out of the purse.
void TryBuy(int p, int cursor) {
    int16& money = game.Purses[p].money;
    if (CanAfford(money, static_cast<int16>(cursor))) BuyItem(game.Players[p], money, static_cast<int16>(cursor));
}

}  // namespace

// The item is not range-checked; 0 gives the empty line that lets the table be indexed from 1.
const char* ShopLineText(int item) { return kShopLines[item].text; }

void BuyItem(Ship& ship, int16& money, int16 item) {
    const ShipClass& cls = game.ShipClasses[ship.shipClass];
    // A new colour or a traded-in weapon changes the picture: the old one
    // goes first. A weapon on an empty mount only adds to it.
    const PurchaseChange coming = PurchaseChangeOf(ship, cls, item);
    // Must come before ApplyPurchase, since afterwards the ship no longer holds the look that has
    // to be erased.
    if (coming == PurchaseChange::Colour || coming == PurchaseChange::SwapWeapon) EraseShip(ship);
    switch (ApplyPurchase(ship, cls, money, item)) {
        case PurchaseChange::Colour:
        case PurchaseChange::NewWeapon:
        case PurchaseChange::SwapWeapon: DrawShip(ship); break;
        case PurchaseChange::HullEnergy: DrawHullEnergyPanel(ship); break;
        case PurchaseChange::Stat: DrawStatPanel(ship); break;
        case PurchaseChange::Nothing: break;
    }
    // Runs for Nothing as well, so the amount shown always matches the purse after a purchase
    // call.
    RedrawMoneyLine(ship, money);
}

// Purchases take effect at once and cannot be undone here. A cursor on "Done" may still move away
// while the other player is shopping.
void RunUpgradeShop() {
    Platform& pf = platform();
    IndexedFrame& screen = Screen();
    OpenShop();
    int cursor1 = 1;
    int cursor2 = 1;

    // The test follows every code: the shop closes the moment the second
    // cursor arrives on "Done".
    while (cursor1 != ItemDone || cursor2 != ItemDone) {
        // Both marks are redrawn on each pass, including the one that did not move.
        screen.SetFillColour(15);
        DrawText(415, LineY(cursor1), kCursorMark);
        DrawText(185, LineY(cursor2), kCursorMark);
        game.lastKey = pf.WaitKey();
        // Has to be black before the code is handled, because MoveCursor removes the old mark by
        // drawing it in the fill colour.
        screen.SetFillColour(0);
        switch (game.lastKey) {
            case ActionCode(1, kShopUp): MoveCursor(cursor1, 415, -1); break;
            case ActionCode(1, kShopDown): MoveCursor(cursor1, 415, +1); break;
            case ActionCode(1, kBuyLeft):
            case ActionCode(1, kBuyRight): TryBuy(1, cursor1); break;
            case ActionCode(2, kShopUp): MoveCursor(cursor2, 185, -1); break;
            case ActionCode(2, kShopDown): MoveCursor(cursor2, 185, +1); break;
            case ActionCode(2, kBuyLeft):
            case ActionCode(2, kBuyRight): TryBuy(2, cursor2); break;
            default: break;  // the 0 before an extended key, and every other code
        }
    }
}

}  // namespace spaceduel
