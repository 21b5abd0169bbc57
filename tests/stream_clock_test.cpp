#include <gtest/gtest.h>

#include "platform/pc/device_clock.h"
#include "platform/pc/stream_clock.h"

namespace spaceduel {
namespace {

constexpr int kRate = 48000;
// A device that asks for 256 samples at a time asks this often.
constexpr Nanos kBlockNs = 256LL * kNanosPerSecond / kRate;

TEST(StreamClock, FollowsTheDeviceBetweenItsRequests) {
    StreamClock c(kRate);
    EXPECT_FALSE(c.Started());
    const Nanos t0 = 5 * kNanosPerSecond;
    for (int i = 0; i < 10; ++i) c.BlockRequested(t0 + i * kBlockNs, 256 * i, 256);
    EXPECT_TRUE(c.Started());
    const Nanos last = t0 + 9 * kBlockNs;
    EXPECT_NEAR(c.PositionAt(last), 256 * 9, 1);
    EXPECT_NEAR(c.PositionAt(last + kNanosPerMs), 256 * 9 + 48, 1);  // 48 samples a millisecond
}

TEST(StreamClock, OneLateRequestBarelyMovesTheSoundsAndAStallStartsAfresh) {
    StreamClock c(kRate);
    for (int i = 0; i < 10; ++i) c.BlockRequested(i * kBlockNs, 256 * i, 256);
    // The audio thread wakes 3 ms (144 samples) late once: the mapping takes
    // on a 32nd of that error.
    c.BlockRequested(10 * kBlockNs + 3 * kNanosPerMs, 2560, 256);
    EXPECT_NEAR(c.PositionAt(10 * kBlockNs + 3 * kNanosPerMs), 2560 + 144 - 144 / 32, 1);
    // After a stall of a second the stream goes on from where the device says.
    const Nanos later = 2 * kNanosPerSecond;
    c.BlockRequested(later, 2816, 256);
    EXPECT_EQ(c.PositionAt(later), 2816);
}

}  // namespace
}  // namespace spaceduel
