#include "platform/pc/watch_playback.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace spaceduel {

void WatchPlayback::Start(std::unique_ptr<WatchedKeys> keys, int64_t endPoll, Nanos now) {
    *this = WatchPlayback{};
    active_ = true;
    keys_ = std::move(keys);
    next_ = keys_->Next();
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
    foundByPoll_ = next_ && next_->poll <= poll;
    return foundByPoll_;
}

namespace {

// When a key recorded `laterMs` is due, the one before it recorded
// `earlierMs` having been given at `givenAt`. A recording's times are
// outside input: a gap past what a clock can count waits as long as it
// can count, and never wraps round to a key given at once.
Nanos DueAfter(Nanos givenAt, int64_t laterMs, int64_t earlierMs) {
    constexpr Nanos kLongest = std::numeric_limits<Nanos>::max();
    int64_t gap = 0;
    if (__builtin_sub_overflow(laterMs, earlierMs, &gap)) gap = laterMs > earlierMs ? kLongest : 0;
    Nanos span = 0;
    if (__builtin_mul_overflow(std::max<int64_t>(gap, 0), kNanosPerMs, &span)) span = kLongest;
    Nanos due = 0;
    if (__builtin_add_overflow(givenAt, span, &due)) due = kLongest;
    return due;
}

}  // namespace

Nanos WatchPlayback::HostTimeLeft(Nanos now) {
    if (foundByPoll_ || UsedUp()) return 0;
    return Scaled(DueAfter(lastGivenAt_, next_->ms, lastGivenMs_) - Clock(now));
}

uint8_t WatchPlayback::Take(Nanos now) {
    const WatchedKey key = *next_;
    foundByPoll_ = false;
    lastGivenAt_ = Clock(now);
    lastGivenMs_ = key.ms;
    next_ = keys_->Next();
    return key.code;
}

}  // namespace spaceduel
