#include "hangar/ship_selection.h"

#include <cstdint>
#include <string>

#include "core/default_keys.h"
#include "core/game_data.h"
#include "core/game_state.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "render/ship_drawing.h"
#include "text/stroke_font.h"
#include "text/text_helpers.h"

namespace spaceduel {

namespace {

// Where each player's half of the screen lies.
struct Side {
    int16 showX;         // the ship is shown here, nose up
    int textX;           // left edge of the class texts
    int blockX2;         // right edge of the class text block
    int headX1, headX2;  // the head lines' box
};

constexpr Side kSides[3] = {
    {},
    {450, 425, 600, 350, 575},  // player 1
    {200, 175, 350, 100, 325},  // player 2
};

constexpr Action kSelectionActions[] = {kPreviousClass, kNextClass, Action::Confirm};

bool IsSelectionKey(uint8_t code) {
    for (int p = 1; p <= 2; ++p)
        for (const Action action : kSelectionActions)
            if (code == ActionCode(p, action)) return true;
    return false;
}

// The class a selection value shows, chosen or fixed.
int16 ShownClass(int16 selection) { return static_cast<int16>(selection < 0 ? -selection : selection); }

// A ship that ended its duel shielded or disguised wears the effect's
// colours; the player's own wait in the saved colours.
bool WearsEffectColours(const Ship& ship) { return ship.mode == ModeShielded || IsDisguised(ship.mode); }

// A player without a ship gets an empty Star Fighter in the player's
// own colours; a kept ship is only moved to the middle of its half.
void PrepareShip(int p) {
    Ship& ship = game.Players[p];
    const int16 x = kSides[p].showX;
    if (game.Purses[p].keptClass != ClassNone) {
        ship.x = x;
        ship.y = 200;
        ship.heading = 90;
        return;
    }
    const bool effect = WearsEffectColours(ship);
    const int16 first = effect ? ship.savedFirstColour : ship.firstColour;
    const int16 second = effect ? ship.savedSecondColour : ship.secondColour;
    const int16 weapon = effect ? ship.savedWeaponColour : ship.weaponColour;
    InitShip(ship, {.firstColour = first, .secondColour = second, .weaponColour = weapon, .maxHull = 0, .hull = 0,
                    .rightWeapon = WeaponLaser, .leftWeapon = WeaponNone, .engineSpeed = 0, .turningSpeed = 0,
                    .acceleration = 0, .breaksSpeed = 0, .x = x, .y = 200, .heading = 90, .speed = 0,
                    .shipClass = ClassStarFighter, .maxEnergy = 0, .energy = 0, .recharge = 0, .weaponRange = 0});
}

void DrawHeadLines() {
    if (game.Purses[1].keptClass == ClassNone) {
        DrawText(425, 20, "PLAYER 1   MONEY:" + NumberText(game.Purses[1].money));
        DrawText(350, 40, "Use the arrows to select your ship,");
        DrawText(350, 50, "And hit ENTER when you`re done.");
    }
    if (game.Purses[2].keptClass == ClassNone) {
        DrawText(175, 20, "PLAYER 2   MONEY:" + NumberText(game.Purses[2].money));
        DrawText(100, 40, "Use the `a` and `d` keys to select");
        DrawText(100, 50, "your ship and hit SPACE when done.");
    }
}

// Both ships and both class text blocks, drawn again over themselves.
void DrawChoices() {
    IndexedFrame& screen = Screen();
    DrawShip(game.Players[2]);
    DrawShip(game.Players[1]);

    screen.SetDrawColour(14);
    for (int p = 1; p <= 2; ++p) DrawText(kSides[p].textX, 100, game.ShipClasses[game.Players[p].shipClass].name);
    screen.SetDrawColour(10);
    for (int p = 1; p <= 2; ++p) {
        const ShipClass& cls = game.ShipClasses[game.Players[p].shipClass];
        DrawText(kSides[p].textX, 110, "Special 1:" + cls.special1Name);
        DrawText(kSides[p].textX, 120, "Special 2:" + cls.special2Name);
    }
    screen.SetDrawColour(15);
    for (int p = 1; p <= 2; ++p)
        DrawText(kSides[p].textX, 130, "Cost:" + NumberText(game.ShipClasses[game.Players[p].shipClass].cost));
}

// Moves a choosing player's selection one class on (step +1) or back (-1),
// round from the Spider to the Star Fighter and back, clearing the old ship
// and texts first.
void StepClass(int p, int16& selection, int step) {
    EraseShip(game.Players[p]);
    Screen().FillBox(kSides[p].textX, 100, kSides[p].blockX2, 139);
    selection = static_cast<int16>(selection + step);
    if (selection < ClassStarFighter) selection = ClassSpider;
    if (selection > ClassSpider) selection = ClassStarFighter;
}

// A negative selection is fixed; the player's keys act only while it is
// positive.
void ActOnKey(uint8_t code, int16 (&selection)[3]) {
    for (int p = 1; p <= 2; ++p) {
        const Side& side = kSides[p];
        int16& sel = selection[p];
        if (sel <= 0) continue;
        if (code == ActionCode(p, kPreviousClass)) {
            StepClass(p, sel, -1);
        } else if (code == ActionCode(p, kNextClass)) {
            StepClass(p, sel, +1);
        } else if (code == ActionCode(p, Action::Confirm) && game.ShipClasses[sel].cost <= game.Purses[p].money) {
            Screen().FillBox(side.headX1, 20, side.headX2, 59);
            sel = static_cast<int16>(-sel);
        }
    }
}

void PayAndSetUp(int p, int16 chosenClass) {
    Ship& ship = game.Players[p];
    Purse& purse = game.Purses[p];
    const BattleStart start = kBattleStart[p];
    const ShipClass& cls = game.ShipClasses[chosenClass];
    const bool newShip = purse.keptClass == ClassNone;

    if (newShip) AddMoney(purse.money, -cls.cost);
    ship.shipClass = chosenClass;
    ship.x = start.x;
    ship.y = start.y;
    ship.heading = start.heading;
    ship.speed = 0;
    ship.exactX = start.x;
    ship.exactY = start.y;
    if (newShip)
        InitShip(ship, {.firstColour = ship.firstColour, .secondColour = ship.secondColour,
                        .weaponColour = ship.weaponColour, .maxHull = cls.hull.base, .hull = cls.hull.base,
                        .rightWeapon = WeaponLaser, .leftWeapon = WeaponNone, .engineSpeed = cls.engineSpeed.base,
                        .turningSpeed = cls.turningSpeed.base, .acceleration = cls.acceleration.base,
                        .breaksSpeed = cls.breaksSpeed.base, .x = start.x, .y = start.y,
                        .heading = start.heading, .speed = 0, .shipClass = chosenClass,
                        .maxEnergy = cls.energy.base, .energy = cls.energy.base, .recharge = cls.recharge.base,
                        .weaponRange = cls.weaponRange.base});
}

}  // namespace

void RunShipSelection() {
    Platform& pf = platform();
    IndexedFrame& screen = Screen();
    PrepareShip(1);
    PrepareShip(2);

    screen.Clear();
    screen.SetFillColour(0);
    screen.SetDrawColour(15);
    int16 selection[3] = {0, 0, 0};
    for (int p = 1; p <= 2; ++p)
        selection[p] = game.Purses[p].keptClass == ClassNone ? int16{ClassStarFighter}
                                                             : static_cast<int16>(-game.Purses[p].keptClass);
    DrawHeadLines();

    // The test follows the key, so even two kept ships wait for one
    // accepted code.
    do {
        for (int p = 1; p <= 2; ++p) game.Players[p].shipClass = ShownClass(selection[p]);
        DrawChoices();
        do {
            game.lastKey = pf.WaitKey();
        } while (!IsSelectionKey(game.lastKey));
        ActOnKey(game.lastKey, selection);
    } while (selection[1] > 0 || selection[2] > 0);

    PayAndSetUp(1, ShownClass(selection[1]));
    PayAndSetUp(2, ShownClass(selection[2]));
    for (int p = 1; p <= 2; ++p) game.Purses[p].keptClass = game.Players[p].shipClass;
}

}  // namespace spaceduel
