#pragma once
// The gauges under the arena: a hull bar in a white frame and a red energy
// line per player. Player 1's grow right from x 350, player 2's left from 300.

namespace spaceduel {

// Blanks the hull row and draws both frames and bars.
void DrawHullBars();

// Draws both energy lines over what is there; enough while energy only grows.
void DrawEnergyLines();

// Blanks the energy row and draws both lines anew, after energy was spent.
void RedrawEnergyGauge();

}  // namespace spaceduel
