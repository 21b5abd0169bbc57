#pragma once
// Ties the host's clock to positions in an audio stream. The audio device
// asks for samples in blocks; each request says which stream position is
// being made at what host time. The mapping follows those requests slowly,
// so the jitter of single requests does not shift sounds against each other,
// and jumps to a fresh start after a stall.

#include "platform/pc/device_clock.h"

namespace spaceduel {

class StreamClock {
public:
    explicit StreamClock(int sampleRate) : sampleRate_(sampleRate) {}

    // The device asked, at `now`, for the block that starts at `position`.
    void BlockRequested(Nanos now, int64_t position, int blockFrames);
    bool Started() const { return started_; }
    // The stream position being made at host time `t`.
    int64_t PositionAt(Nanos t) const;

private:
    int sampleRate_;
    bool started_ = false;
    Nanos anchorTime_ = 0;
    double anchorPosition_ = 0;
};

}  // namespace spaceduel
