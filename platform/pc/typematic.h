#pragma once
// The keyboard's own key repeat, run by the platform instead of the system's:
// every held key repeats on its own clock, so one player holding a key never
// stops the other player's key from repeating.

#include <vector>

#include "platform/pc/device_clock.h"

namespace spaceduel {

class Typematic {
public:
    // The PC keyboard's power-on timing: first repeat after 500 ms, then
    // 10.9 repeats a second.
    static constexpr Nanos kDelay = 500 * kNanosPerMs;
    static constexpr double kRepeatsPerSecond = 10.9;

    // A key went down (a key already held keeps its clock).
    void Press(int key, Nanos now);
    void Release(int key);
    void ReleaseAll();
    bool Held(int key) const;

    // Every repeat due by `now`, oldest first; each held key may repeat
    // several times when the caller has been away for a while.
    std::vector<int> Due(Nanos now);

    // When the next repeat falls due; kNever with no key held.
    static constexpr Nanos kNever = INT64_MAX;
    Nanos NextDue() const;

    // The whole machine stood still for a while: every held key's clock
    // moves on by as much, so no repeat is made up for the stop.
    void Delay(Nanos by);

private:
    struct HeldKey {
        int key;
        Nanos pressedAt;
        int64_t repeats;  // made so far
        Nanos NextRepeat() const;
    };
    std::vector<HeldKey> held_;
};

}  // namespace spaceduel
