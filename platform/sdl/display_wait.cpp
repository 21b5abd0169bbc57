#include "platform/sdl/display_wait.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <poll.h>

#include <ctime>

namespace spaceduel {

// Xlib is the library SDL loaded for the display; the game links it not.
DisplayWait::DisplayWait(void* display) {
    if (display == nullptr) return;
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (x11 == nullptr) return;
    const auto connection = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XConnectionNumber"));
    flush_ = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XFlush"));
    queued_ = reinterpret_cast<int (*)(Display*, int)>(dlsym(x11, "XEventsQueued"));
    if (connection == nullptr || flush_ == nullptr || queued_ == nullptr) return;
    fd_ = connection(static_cast<Display*>(display));
    if (fd_ >= 0) display_ = static_cast<Display*>(display);
}

void DisplayWait::Await(Nanos span) {
    if (span <= 0 || display_ == nullptr) return;
    // What the window asked of the display goes out first, and an event
    // Xlib has read already is not waited for again.
    flush_(display_);
    if (queued_(display_, QueuedAlready) > 0) return;
    pollfd connection{fd_, POLLIN, 0};
    const timespec ts{static_cast<time_t>(span / kNanosPerSecond), static_cast<long>(span % kNanosPerSecond)};
    ppoll(&connection, 1, &ts, nullptr);
}

}  // namespace spaceduel
