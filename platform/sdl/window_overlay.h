#pragma once
// What the window lays over the game's picture, never part of it (a
// screenshot or a recording of the game holds none of it): the paused sign
// over a dimmed picture, the speaker's sign after it was switched, and a
// message (of a network duel) on a dark band.

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace spaceduel {

enum class SoundSign { None, Off, On };

struct OverlayState {
    bool paused = false;
    SoundSign sound = SoundSign::None;
    std::vector<uint8_t> message;  // 640 x 480, lit where non-zero; empty: none
    bool Empty() const { return !paused && sound == SoundSign::None && message.empty(); }
    bool operator==(const OverlayState&) const = default;
};

// Draws `state` into `overlay` (640 x 480, with alpha; cleared first) and
// returns the part of the picture it covers, in logical pixels.
SDL_Rect DrawOverlay(SDL_Surface* overlay, const OverlayState& state);

}  // namespace spaceduel
