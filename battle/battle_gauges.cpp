#include "battle/battle_gauges.h"

#include "core/game_data.h"
#include "platform/platform.h"

namespace spaceduel {

namespace {
constexpr int kEnergyRow = 430;
constexpr int kHullTop = 435;
constexpr int kHullBottom = 440;
}  // namespace

void DrawHullBars() {
    Platform& pf = platform();
    pf.SetFillColour(0);
    pf.FillBox(0, kHullTop, 640, kHullBottom);
    pf.SetFillColour(7);
    pf.SetDrawColour(15);

    const Ship& one = Players[1];
    pf.DrawBox(350, kHullTop, 351 + one.maxHull, kHullBottom);
    if (one.hull > 0) pf.FillBox(351, kHullTop + 1, 350 + one.hull, kHullBottom - 1);

    const Ship& two = Players[2];
    pf.DrawBox(300, kHullTop, 299 - two.maxHull, kHullBottom);
    if (two.hull > 0) pf.FillBox(299, kHullTop + 1, 300 - two.hull, kHullBottom - 1);
}

void DrawEnergyLines() {
    Platform& pf = platform();
    pf.SetDrawColour(4);
    pf.DrawLine(351, kEnergyRow, 350 + Players[1].energy, kEnergyRow);
    pf.DrawLine(299, kEnergyRow, 300 - Players[2].energy, kEnergyRow);
}

void RedrawEnergyGauge() {
    Platform& pf = platform();
    pf.SetDrawColour(0);
    pf.DrawLine(0, kEnergyRow, 640, kEnergyRow);
    DrawEnergyLines();
}

}  // namespace spaceduel
