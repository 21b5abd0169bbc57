#pragma once
// The game on a real PC of today in an SDL2 window: the machine (the
// players' controls, the pace, the pause and the sound switch) on the
// window's port, which gives it the window, SDL's keyboard and game
// controllers, and the speaker as a square wave through SDL audio. Besides
// the machine's keys the window has its own: full screen and a screenshot.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/sdl/window_icon.h"

namespace spaceduel {

// How the window starts and whom it tells of what the player does outside
// the game.
struct SdlOptions {
    int scale = 0;  // the window at this many times 640 x 480; 0: the largest that fits
    bool fullscreen = false;
    WindowIcon icon;
    int volume = 100;  // the speaker's loudness, 0..100
    ActionKeys keys = DefaultKeys();              // the players' own keys
    ActionKeys padButtons = DefaultPadButtons();  // and pad buttons
    std::function<void(bool fullscreen)> fullscreenChanged;  // F11 or Alt+Enter
    // F12: the picture as palette indices, and the backdrop colour in force;
    // gives the words the window then shows for a moment.
    std::function<std::string(const std::vector<uint8_t>& pixels, int backdrop)> screenshot;
    std::function<void(bool paused)> pauseChanged;
    std::function<bool()> whilePaused;
    // Ctrl+N, where set (a network duel): the window's own key, which the
    // game then never sees.
    std::function<void()> figuresKey;
    bool reducedFlashing = false;  // the hit flashes in a frame round the picture only
};

class SdlPort;

class SdlPlatform : public Machine {
public:
    explicit SdlPlatform(SdlOptions options = {});

    // As the machine's; a watched recording's tones come without a press to
    // warn of them, so the speaker's device never rests meanwhile.
    void Watch(std::unique_ptr<WatchedKeys> keys, int64_t endPoll);

    // The speaker's loudness from now on, 0..100.
    void SetVolume(int percent);

    // For the benchmark: whether the speaker's device rests.
    bool SpeakerResting();

private:
    SdlPort& Window();
};

}  // namespace spaceduel
