/*
 * Gives the time in nanoseconds from SDL's performance counter, and sleeps the calling thread.
 */
#include "platform/sdl/host_clock.h"

#include <SDL.h>

#include <chrono>
#include <thread>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace spaceduel {

Nanos HostNow() {
    static const Uint64 frequency = SDL_GetPerformanceFrequency();
    const Uint64 ticks = SDL_GetPerformanceCounter();
    // Seconds and remainder are converted apart: at a 1 GHz counter, ticks * kNanosPerSecond would
    // overflow 64 bits after about 18 seconds.
    return static_cast<Nanos>(ticks / frequency) * kNanosPerSecond +
           static_cast<Nanos>((ticks % frequency) * kNanosPerSecond / frequency);
}

void SleepFor(Nanos span) {
    if (span > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(span));
}

void UseFineSleeps() {
#ifdef __linux__
    prctl(PR_SET_TIMERSLACK, 1000UL);  // in nanoseconds
#endif
}

}  // namespace spaceduel
