#include "battle/battle_gauges.h"

#include "core/game_data.h"
#include "core/game_state.h"
#include "platform/screen.h"

namespace spaceduel {

namespace {
constexpr int kEnergyRow = 430;
constexpr int kHullTop = 435;
constexpr int kHullBottom = 440;
}  // namespace

void DrawHullBars() {
    IndexedFrame& screen = Screen();
    screen.SetFillColour(0);
    screen.FillBox(0, kHullTop, 640, kHullBottom);
    screen.SetFillColour(7);
    screen.SetDrawColour(15);

    const Ship& one = game.Players[1];
    screen.DrawBox(350, kHullTop, 351 + one.maxHull, kHullBottom);
    // A maxHull of 100 frames 350 to 451, and a full bar fills 351 to 450. At hull 0 the box would
    // run backwards.
    if (one.hull > 0) screen.FillBox(351, kHullTop + 1, 350 + one.hull, kHullBottom - 1);

    const Ship& two = game.Players[2];
    screen.DrawBox(300, kHullTop, 299 - two.maxHull, kHullBottom);
    // Grows leftwards: a hull of 100 fills 299 down to 200.
    if (two.hull > 0) screen.FillBox(299, kHullTop + 1, 300 - two.hull, kHullBottom - 1);
}

void DrawEnergyLines() {
    // Every tick draws the lines again over themselves: while their row has
    // not changed since they were last drawn, at the same lengths, on the
    // same picture, they are there still, and drawing them changes nothing.
    static struct {
        uint64_t picture = 0, rowCount = 0;
        int16 one = 0, two = 0;
    } drawn;
    IndexedFrame& screen = Screen();
    screen.SetDrawColour(4);
    const int16 one = game.Players[1].energy, two = game.Players[2].energy;
    const RowVersions& counts = screen.Versions();
    if (drawn.picture == counts.picture && drawn.rowCount == counts.rows[kEnergyRow] && drawn.one == one &&
        drawn.two == two)
        return;
    screen.DrawLine(351, kEnergyRow, 350 + one, kEnergyRow);
    screen.DrawLine(299, kEnergyRow, 300 - two, kEnergyRow);
    drawn = {counts.picture, counts.rows[kEnergyRow], one, two};
}

void RedrawEnergyGauge() {
    IndexedFrame& screen = Screen();
    screen.SetDrawColour(0);
    screen.DrawLine(0, kEnergyRow, 640, kEnergyRow);
    DrawEnergyLines();
}

}  // namespace spaceduel
