#pragma once
// The window's wait for its next event on X: one poll of the display's
// connection, to the nanosecond. SDL's own wait looks at everything SDL
// watches first whenever it starts (the display, the pads, the sound
// devices), which a duel that wakes every few milliseconds for the network
// pays for at each wake.

#include "platform/pc/device_clock.h"

struct _XDisplay;  // Xlib's Display

namespace spaceduel {

class DisplayWait {
public:
    // `display` is Xlib's, or nullptr where the window is on no X display:
    // then there is no such wait.
    explicit DisplayWait(void* display);

    bool Usable() const { return display_ != nullptr; }

    // Sleeps `span` or until the display has something to read, whatever
    // it is; at once when Xlib has an event read already. What SDL has
    // queued is the caller's to look at first.
    void Await(Nanos span);

private:
    _XDisplay* display_ = nullptr;
    int fd_ = -1;
    int (*flush_)(_XDisplay*) = nullptr;
    int (*queued_)(_XDisplay*, int) = nullptr;
};

}  // namespace spaceduel
