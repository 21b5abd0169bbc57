#pragma once
// What the window lays over the game's picture, never part of it (a
// screenshot or a recording of the game holds none of it): the paused sign
// over a dimmed picture, and the speaker's sign after it was switched.

#include <SDL.h>

namespace spaceduel {

enum class SoundSign { None, Off, On };

struct OverlayState {
    bool paused = false;
    SoundSign sound = SoundSign::None;
    bool Empty() const { return !paused && sound == SoundSign::None; }
    bool operator==(const OverlayState&) const = default;
};

// Draws `state` into `overlay` (640 x 480, with alpha; cleared first) and
// returns the part of the picture it covers, in logical pixels.
SDL_Rect DrawOverlay(SDL_Surface* overlay, OverlayState state);

}  // namespace spaceduel
