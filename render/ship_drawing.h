#pragma once

#include "core/game_data.h"
#include "platform/indexed_frame.h"
#include "render/stroke_list.h"

namespace spaceduel {

// Draws a ship in its class shape, colours and weapon mounts at its x, y and
// heading. A cloaked ship, or one of no known class, draws nothing.
void DrawShip(const Ship& ship);

// The strokes DrawShip stands for, drawn one by one into `frame`: DrawShip
// lays down the very pixels, colour and pen they leave, from a picture of
// them it keeps while the ship looks the same. False, having drawn
// nothing, for a cloaked ship or one of no known class.
bool PaintShip(IndexedFrame& frame, const Ship& ship);
// The same strokes kept as lines and rings, for pictures of any size.
bool PaintShip(StrokeList& strokes, const Ship& ship);

// Paints the 27 x 27 square round a ship black, which removes any drawing of
// it. A cloaked ship is left alone.
void EraseShip(const Ship& ship);

// EraseShip and then DrawShip, in one pass over the square: only the rows
// that end up different are counted as changed, so a ship redrawn as it
// stood changes nothing.
void RedrawShip(const Ship& ship);

inline constexpr int kShipReach = 13;  // no pixel of a ship lies further from its centre

}  // namespace spaceduel
