#pragma once
// Keeps a loop of polls to a fixed rate: each poll has its time on a
// schedule; the caller sleeps when it runs ahead, in batches worth a real
// sleep. A loop held up far behind the schedule (a shot's sounds, a flash)
// does not race to make the time up: the schedule starts again from now.

#include "platform/pc/device_clock.h"

namespace spaceduel {

class PaceSchedule {
public:
    PaceSchedule(int64_t pollsPerSecond, Nanos sleepBatch, Nanos restartBehind);

    // `polls` polls made by `now`: how long to sleep before going on (0: go on).
    Nanos Poll(Nanos now, int64_t polls = 1);
    // Starts the schedule afresh: the next poll is due at `now`.
    void Restart(Nanos now);
    // A stretch of `polls` polls, counted by one Poll and slept through
    // until `until`, is cut short at `now` (a key came): how many of them
    // had fallen due by then, the time the loop was behind included. The
    // schedule goes on afresh from now.
    int64_t CutShort(Nanos now, Nanos until, int64_t polls);
    // Of such a stretch, how many polls have fallen due by `now`; the
    // schedule stands.
    int64_t DueBy(Nanos now, Nanos until, int64_t polls) const;

    int64_t Restarts() const { return restarts_; }

private:
    Nanos DueTime() const;

    int64_t pollsPerSecond_;
    Nanos sleepBatch_;
    Nanos restartBehind_;
    bool started_ = false;
    Nanos start_ = 0;     // time of poll 0 of the current second
    int64_t polls_ = 0;   // polls made since start_, below pollsPerSecond_
    int64_t restarts_ = 0;
};

}  // namespace spaceduel
