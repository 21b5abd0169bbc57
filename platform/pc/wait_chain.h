#pragma once
// When an effect's wait ends. A sleep always wakes a little late; a wait
// that follows the last at once (a sweep's steps, a flash's frames) starts
// that much earlier, so the steps add up to the effect's length instead of
// each adding its own lateness. A wait after a gap starts when it is called.

#include <algorithm>

#include "platform/pc/device_clock.h"

namespace spaceduel {

class WaitChain {
public:
    // No more than this is caught up: a wait held up for long (a stall of
    // the window) does not make the next ones vanish.
    static constexpr Nanos kCatchUp = kNanosPerMs / 4;

    // The time the wait called at `called` counts its length from.
    Nanos Start(Nanos called) const { return called - lastReturned_ < kCatchUp ? called - lastLate_ : called; }
    // The wait that was to end at `end` returned at `now`.
    void Returned(Nanos now, Nanos end) {
        lastReturned_ = now;
        lastLate_ = std::clamp<Nanos>(now - end, 0, kCatchUp);
    }

private:
    Nanos lastReturned_ = -kNanosPerSecond;
    Nanos lastLate_ = 0;
};

}  // namespace spaceduel
