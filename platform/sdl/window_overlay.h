#pragma once
// What the window lays over the game's picture (OverlayState), never part
// of it: a screenshot or a recording of the game holds none of it.

#include <SDL.h>

#include "platform/machine/port.h"

namespace spaceduel {

// Draws `state` into `overlay` (640 x 480, with alpha; cleared first) and
// returns the part of the picture it covers, in logical pixels.
SDL_Rect DrawOverlay(SDL_Surface* overlay, const OverlayState& state);

}  // namespace spaceduel
