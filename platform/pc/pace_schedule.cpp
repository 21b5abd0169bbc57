/*
 * Turns a count of polls into a due time and the lead over the clock into a sleep. A lead shorter
 * than sleepBatch_ is left to build up, while a lag beyond restartBehind_ is dropped by starting
 * again from now.
 */
#include "platform/pc/pace_schedule.h"

#include <algorithm>

namespace spaceduel {

PaceSchedule::PaceSchedule(int64_t pollsPerSecond, Nanos sleepBatch, Nanos restartBehind)
    : pollsPerSecond_(pollsPerSecond), sleepBatch_(sleepBatch), restartBehind_(restartBehind) {}

Nanos PaceSchedule::DueTime() const { return start_ + polls_ * kNanosPerSecond / pollsPerSecond_; }

void PaceSchedule::Restart(Nanos now) {
    started_ = true;
    start_ = now;
    polls_ = 0;
}

int64_t PaceSchedule::DueBy(Nanos now, Nanos until, int64_t polls) const {
    // At 1000 polls a second, a stretch of 10 with 4 ms left has 10 - 4 = 6 due.
    const int64_t due = polls - (until - now) * pollsPerSecond_ / kNanosPerSecond;
    return std::clamp<int64_t>(due, 0, polls);
}

int64_t PaceSchedule::CutShort(Nanos now, Nanos until, int64_t polls) {
    Restart(now);
    return DueBy(now, until, polls);
}

Nanos PaceSchedule::Poll(Nanos now, int64_t polls) {
    if (!started_) Restart(now);
    polls_ += polls;
    while (polls_ >= pollsPerSecond_) {  // whole seconds on: keep the numbers small
        start_ += kNanosPerSecond;
        polls_ -= pollsPerSecond_;
    }
    const Nanos ahead = DueTime() - now;
    if (ahead >= sleepBatch_) return ahead;
    if (-ahead > restartBehind_) {
        ++restarts_;
        Restart(now);
    }
    return 0;
}

}  // namespace spaceduel
