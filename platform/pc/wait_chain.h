#pragma once
// The effects' clock. A sound effect is a chain of short waits (a sweep is
// fifty steps of a millisecond), each ending where the last was due to end:
//  - a wait that ends within kAhead of its call returns at once, and the
//    effect's clock runs that much ahead of the host's; the tones switched
//    meanwhile are stamped with the effect's time, so they sound exactly as
//    long as the game held them, and a sweep costs a sleep every few steps
//    rather than one a step. kAhead is about a display frame: the pictures
//    of an effect are held for the display frame by frame all the same, and
//    the time an effect is still ahead when the game goes back to its polls
//    is slept by the duel's pace;
//  - a sleep wakes a little late; the next wait in the chain starts that
//    much earlier (up to kCatchUp), so the lateness does not add up.
// Work between two waits still counts, and a wait after a gap starts when
// it is called.

#include <algorithm>

#include "platform/pc/device_clock.h"

namespace spaceduel {

class WaitChain {
public:
    static constexpr Nanos kAhead = 16 * kNanosPerMs;
    // No more than this is caught up: a wait held up for long (a stall of
    // the window) does not make the next ones vanish.
    static constexpr Nanos kCatchUp = kNanosPerMs / 4;

    // The effect's time at host time `now`: the end of the last wait while
    // that is still ahead of the host's clock; just after a sleep that woke
    // late, the time since that end, less the lateness caught up.
    Nanos Now(Nanos now) const {
        if (now < lastEnd_) return lastEnd_;
        if (now - lastReturned_ < kCatchUp) return std::max(lastEnd_ + (now - lastReturned_), now - kCatchUp);
        return now;
    }
    // The time a wait called at `called` counts its length from.
    Nanos Start(Nanos called) const { return Now(called); }
    // Whether the wait called at `called` and ending at `end` returns at
    // once instead of sleeping.
    static bool Quick(Nanos called, Nanos end) { return end - called <= kAhead; }
    // The wait that was to end at `end` returned at `now`.
    void Returned(Nanos now, Nanos end) {
        lastReturned_ = now;
        lastEnd_ = end;
    }

private:
    Nanos lastReturned_ = -kNanosPerSecond;
    Nanos lastEnd_ = -kNanosPerSecond;
};

}  // namespace spaceduel
