#include "hangar/hangar_panels.h"

#include <string>

#include "core/game_state.h"
#include "platform/screen.h"
#include "text/stroke_font.h"

namespace spaceduel {

namespace {

// Gauge marks of the stroke font.
constexpr char kSmallBox = 1;
constexpr char kSmallBlock = 2;
constexpr char kWideBox = 3;
constexpr char kWideBlock = 4;

// A row is its label followed by `count` cells; a wide mark runs into the
// next cell, so each wide cell is the mark and a blank.
void DrawStatRow(int x0, int y, const char* label, char mark, int count) {
    const bool wide = mark == kWideBox || mark == kWideBlock;
    std::string row = label;
    for (int cell = 1; cell <= count; ++cell) {
        row += mark;
        if (wide) row += ' ';
    }
    DrawText(x0, y, row);
}

}  // namespace

void DrawHullEnergyPanel(const Ship& ship) {
    IndexedFrame& screen = Screen();
    screen.SetFillColour(7);
    screen.SetDrawColour(15);
    if (ship.playerFlag == 1) {
        DrawText(350, 35, "HULL");
        screen.DrawBox(380, 35, 381 + ship.maxHull, 40);
        if (ship.hull > 0) screen.FillBox(381, 36, 380 + ship.hull, 39);
    } else {
        // Player 2's gauge is the mirror image and grows leftwards.
        DrawText(280, 35, "HULL");
        screen.DrawBox(270, 35, 269 - ship.maxHull, 40);
        if (ship.hull > 0) screen.FillBox(269, 36, 270 - ship.hull, 39);
    }

    screen.SetDrawColour(4);
    if (ship.playerFlag == 1) {
        DrawText(380, 50, "MAX. ENERGY");
        screen.DrawLine(451, 50, 450 + ship.maxEnergy, 50);
    } else {
        DrawText(210, 50, "MAX. ENERGY");
        screen.DrawLine(199, 50, 200 - ship.maxEnergy, 50);
    }
}

void DrawStatPanel(const Ship& ship) {
    IndexedFrame& screen = Screen();
    const ShipClass& cls = game.ShipClasses[ship.shipClass];
    const int x0 = 250 * ship.playerFlag + 100;

    // Each row twice over the same place: the class maximum in outline
    // cells, then the ship's value in filled cells inside them.
    screen.SetDrawColour(4);
    DrawStatRow(x0, 120, "Recharge:      ", kWideBox, cls.recharge.max);
    screen.SetFillColour(12);
    DrawStatRow(x0, 120, "Recharge:      ", kWideBlock, ship.recharge);

    screen.SetDrawColour(1);
    DrawStatRow(x0, 130, "Weapon Range:  ", kSmallBox, cls.weaponRange.max / 25);
    screen.SetFillColour(9);
    screen.SetDrawColour(9);
    DrawStatRow(x0, 130, "Weapon Range:  ", kSmallBlock, ship.weaponRange / 25);

    screen.SetDrawColour(11);
    DrawStatRow(x0, 140, "Engine Speed:  ", kSmallBox, cls.engineSpeed.max);
    screen.SetFillColour(3);
    DrawStatRow(x0, 140, "Engine Speed:  ", kSmallBlock, ship.engineSpeed);

    screen.SetDrawColour(2);
    DrawStatRow(x0, 150, "Turning Speed: ", kSmallBox, cls.turningSpeed.max / 5);
    screen.SetFillColour(10);
    DrawStatRow(x0, 150, "Turning Speed: ", kSmallBlock, ship.turningSpeed / 5);

    DrawStatRow(x0, 160, "Acceleration:  ", kWideBox, cls.acceleration.max);
    DrawStatRow(x0, 160, "Acceleration:  ", kWideBlock, ship.acceleration);
    DrawStatRow(x0, 170, "Breaks Speed:  ", kWideBox, cls.breaksSpeed.max);
    DrawStatRow(x0, 170, "Breaks Speed:  ", kWideBlock, ship.breaksSpeed);
}

}  // namespace spaceduel
