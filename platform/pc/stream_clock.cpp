#include "platform/pc/stream_clock.h"

#include <cmath>

namespace spaceduel {

namespace {
// How much of each request's error the mapping takes on: small, so that one
// late wake-up of the audio thread moves the sounds by a few microseconds.
constexpr double kFollow = 1.0 / 32;
}  // namespace

void StreamClock::BlockRequested(Nanos now, int64_t position, int blockFrames) {
    const double predicted =
        anchorPosition_ + static_cast<double>(now - anchorTime_) * sampleRate_ / kNanosPerSecond;
    const double error = static_cast<double>(position) - predicted;
    if (!started_ || std::fabs(error) > 2.0 * blockFrames) {
        started_ = true;
        anchorTime_ = now;
        anchorPosition_ = static_cast<double>(position);
        return;
    }
    anchorTime_ = now;
    anchorPosition_ = predicted + kFollow * error;
}

int64_t StreamClock::PositionAt(Nanos t) const {
    return std::llround(anchorPosition_ + static_cast<double>(t - anchorTime_) * sampleRate_ / kNanosPerSecond);
}

}  // namespace spaceduel
