/*
 * Works out repeats from press times and counts, with no timer of its own: Due hands out and
 * counts what has fallen due, and NextDue says when to ask again.
 */
#include "platform/pc/typematic.h"

#include <algorithm>
#include <cmath>

namespace spaceduel {

// Counted from the press, not from the last repeat, so rounding never drifts.
Nanos Typematic::HeldKey::NextRepeat() const {
    // With repeats 0 this is 500 ms after the press; with repeats 1, about 91.7 ms later.
    return pressedAt + kDelay +
           static_cast<Nanos>(std::llround(static_cast<double>(repeats) * kNanosPerSecond / kRepeatsPerSecond));
}

void Typematic::Press(int key, Nanos now) {
    if (Held(key)) return;
    held_.push_back({key, now, 0});
}

void Typematic::Release(int key) {
    std::erase_if(held_, [key](const HeldKey& h) { return h.key == key; });
}

void Typematic::ReleaseAll() { held_.clear(); }

bool Typematic::Held(int key) const {
    return std::any_of(held_.begin(), held_.end(), [key](const HeldKey& h) { return h.key == key; });
}

std::vector<int> Typematic::Due(Nanos now) {
    std::vector<int> due;
    // Each round takes the one earliest repeat of all held keys, so two keys' repeats come out
    // interleaved by time; on a tie the key pressed first wins.
    for (;;) {
        HeldKey* first = nullptr;
        for (HeldKey& h : held_)
            if (h.NextRepeat() <= now && (first == nullptr || h.NextRepeat() < first->NextRepeat())) first = &h;
        if (first == nullptr) return due;
        due.push_back(first->key);
        ++first->repeats;
    }
}

Nanos Typematic::NextDue() const {
    Nanos next = kNever;
    for (const HeldKey& h : held_) next = std::min(next, h.NextRepeat());
    return next;
}

void Typematic::Delay(Nanos by) {
    for (HeldKey& h : held_) h.pressedAt += by;
}

}  // namespace spaceduel
