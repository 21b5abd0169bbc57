/*
 * Runs a recording's clock on host time and gives out its keys in order, each due by poll count or
 * by the recorded gap since the key before.
 */
#include "platform/pc/watch_playback.h"

#include <algorithm>
#include <utility>

namespace spaceduel {

void WatchPlayback::Start(std::vector<WatchedKey> keys, int64_t endPoll, Nanos now) {
    *this = WatchPlayback{};
    active_ = true;
    keys_ = std::move(keys);
    endPoll_ = endPoll;
    clockAt_ = now;
}

void WatchPlayback::SetFast(bool fast, Nanos now) {
    // Books the time so far at the old speed; otherwise the span since the last look would count
    // at the new one.
    Clock(now);
    fast_ = fast;
}

Nanos WatchPlayback::Clock(Nanos now) {
    clock_ += (now - clockAt_) * (fast_ ? kSpeedUp : 1);
    clockAt_ = now;
    return clock_;
}

bool WatchPlayback::DueByPoll(int64_t poll) {
    foundByPoll_ = !UsedUp() && keys_[next_].poll <= poll;
    return foundByPoll_;
}

Nanos WatchPlayback::HostTimeLeft(Nanos now) {
    if (foundByPoll_ || UsedUp()) return 0;
    const WatchedKey& key = keys_[next_];
    // A key at 1500 ms after one at 1200 is due 300 ms after that one was given.
    const Nanos due = lastGivenAt_ + std::max<int64_t>(key.ms - lastGivenMs_, 0) * kNanosPerMs;
    return Scaled(due - Clock(now));
}

uint8_t WatchPlayback::Take(Nanos now) {
    const WatchedKey& key = keys_[next_];
    foundByPoll_ = false;
    lastGivenAt_ = Clock(now);
    lastGivenMs_ = key.ms;
    ++next_;
    return key.code;
}

}  // namespace spaceduel
