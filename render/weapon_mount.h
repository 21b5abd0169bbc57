#pragma once

#include "platform/indexed_frame.h"
#include "render/stroke_list.h"

namespace spaceduel {

// The glyph of what a mount holds, at mount point (x, y), turned with the
// ship's heading, in the current drawing colour. Colour and pen stay as they are.
void DrawWeaponMount(int x, int y, int kind, int heading);
// The same drawn into `frame` instead of the game's picture.
void DrawWeaponMount(IndexedFrame& frame, int x, int y, int kind, int heading);
// The same kept as strokes.
void DrawWeaponMount(StrokeList& strokes, int x, int y, int kind, int heading);

}  // namespace spaceduel
