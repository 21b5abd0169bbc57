#pragma once
// The game in a browser page: the machine (the players' controls, the pace,
// the pause and the sound switch) on the page's port, which gives it the
// page's canvas, the keyboard by the DOM's physical key codes, the
// browser's game controllers, and the speaker through WebAudio. The game
// runs inside the page's one thread and hands it back (asyncify) at least
// every 16 ms, so the page stays alive: keys arrive, frames are painted,
// sounds are scheduled.
//
// Besides the machine's keys the page has its own: full screen (F11, the
// page's own), and F10 or the page's button for Ctrl-Q, which some
// browsers keep for themselves.

#include "platform/machine/machine.h"

namespace spaceduel {

class WebPlatform : public Machine {
public:
    explicit WebPlatform(MachineOptions options = {});

    // The picture stays on the page: the last one is painted.
    void CloseScreen() override;
    // The game is over: its last picture is shown, and the page told, with
    // `refused` when the game did not run at all.
    void Finish(bool refused = false);
};

}  // namespace spaceduel
