#include "platform/forwarding_platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/headless/headless_platform.h"

namespace spaceduel {
namespace {

// A front that gives one code of its own at a chosen poll, ahead of the
// platform behind's keys.
class OneKeyInFront : public ForwardingPlatform {
public:
    OneKeyInFront(Platform& behind, int64_t poll, uint8_t code) : ForwardingPlatform(behind), poll_(poll), code_(code) {}

protected:
    bool KeyWaitingAt(int64_t poll) override {
        if (!given_ && poll >= poll_) return true;
        return BehindKeyWaitingAt(poll);
    }
    uint8_t NextKey() override {
        if (!given_ && Polls() >= poll_) {
            given_ = true;
            return code_;
        }
        return BehindNextKey();
    }
    int64_t QuietPolls(int64_t most) override {
        if (!given_) most = std::min(most, poll_ - Polls() - 1);
        return BehindQuietPolls(most);  // the behind's script alone would allow more
    }

private:
    int64_t poll_;
    uint8_t code_;
    bool given_ = false;
};

struct Heard : KeyListener {
    std::vector<std::pair<int64_t, uint8_t>> reads;
    void KeyRead(int64_t poll, uint8_t code) override { reads.emplace_back(poll, code); }
};

TEST(ForwardingPlatform, FrontKeysComeFirstAndEveryReadIsCountedOnceByTheFront) {
    HeadlessPlatform behind({{7, 'a'}, {9, 'b'}});
    OneKeyInFront front(behind, 5, 'z');
    Heard heard;
    front.ListenToKeys(&heard);

    EXPECT_EQ(front.SkipQuietPolls(100), 4);  // polls 1..4; the behind alone would give 6
    EXPECT_TRUE(front.KeyWaiting());          // poll 5
    EXPECT_EQ(front.WaitKey(), 'z');
    EXPECT_EQ(front.SkipQuietPolls(100), 1);  // 6
    EXPECT_TRUE(front.KeyWaiting());          // poll 7
    EXPECT_EQ(front.WaitKey(), 'a');
    EXPECT_FALSE(front.KeyWaiting());  // 8
    EXPECT_TRUE(front.KeyWaiting());
    EXPECT_EQ(front.WaitKey(), 'b');

    EXPECT_EQ(heard.reads, (std::vector<std::pair<int64_t, uint8_t>>{{5, 'z'}, {7, 'a'}, {9, 'b'}}));
    EXPECT_EQ(front.Polls(), 9);
    EXPECT_EQ(front.SkipQuietPolls(100), 0);  // the behind's script is used up: the stop comes
    EXPECT_EQ(behind.Polls(), 9);             // the behind has seen the run's count, not polls of its own
}

TEST(ForwardingPlatform, ShowingSoundingAndWaitingGoToThePlatformBehind) {
    HeadlessPlatform behind;
    ForwardingPlatform front(behind);
    front.OpenScreen();
    front.SetBackdropColour(4);
    front.ToneOn(440);
    front.WaitMs(7);
    front.ToneOff();
    EXPECT_TRUE(behind.ScreenOpen());
    EXPECT_EQ(behind.Backdrop(), 4);
    EXPECT_EQ(behind.NowMs(), 7);
    EXPECT_EQ(behind.ToneLog(), (std::vector<ToneEvent>{{0, 440}, {7, 0}}));
    EXPECT_THROW(front.WaitKey(), RunStopped);  // the behind's script is used up
}

}  // namespace
}  // namespace spaceduel
