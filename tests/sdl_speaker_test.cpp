// The window's speaker through SDL's dummy audio driver: when its device
// rests after a silence and when it is opened again.

#include "platform/sdl/sdl_speaker.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/sdl/host_clock.h"

namespace spaceduel {
namespace {

using What = SpeakerChange::What;

class SdlSpeakerTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        speaker_.Open();
        ASSERT_NE(speaker_.RestsAt(), SdlSpeaker::kNever) << "no dummy audio device: " << SDL_GetError();
        t0_ = HostNow();
    }
    SdlSpeaker speaker_;
    Nanos t0_ = 0;
};

TEST_F(SdlSpeakerTest, RestsOnlyOnceTheToneHasBeenOffLongEnough) {
    speaker_.Change(t0_, What::Tone, 440);
    EXPECT_EQ(speaker_.RestsAt(), SdlSpeaker::kNever);  // a held tone never rests, however long
    speaker_.Rest(t0_ + 100 * SdlSpeaker::kRestAfter);
    EXPECT_FALSE(speaker_.Resting());

    const Nanos off = t0_ + kNanosPerSecond;
    speaker_.Change(off, What::Off);
    EXPECT_EQ(speaker_.RestsAt(), off + SdlSpeaker::kRestAfter);
    speaker_.Change(off + kNanosPerSecond, What::Mute);  // the window's mute is no tone of the game's
    EXPECT_EQ(speaker_.RestsAt(), off + SdlSpeaker::kRestAfter);
    speaker_.Rest(off + SdlSpeaker::kRestAfter - 1);
    EXPECT_FALSE(speaker_.Resting());
    speaker_.Rest(off + SdlSpeaker::kRestAfter);
    EXPECT_TRUE(speaker_.Resting());
    EXPECT_EQ(speaker_.RestsAt(), SdlSpeaker::kNever);  // nothing more to rest
}

TEST_F(SdlSpeakerTest, APressOrAToneOpensARestingDeviceAgain) {
    struct Case {
        const char* name;
        void (*wake)(SdlSpeaker&, Nanos);
        bool open;
    };
    const Case cases[] = {
        {"a press", [](SdlSpeaker& s, Nanos) { s.Wake(); }, true},
        {"a tone", [](SdlSpeaker& s, Nanos now) { s.Change(now, What::Tone, 880); }, true},
        {"the tone off again", [](SdlSpeaker& s, Nanos now) { s.Change(now, What::Off); }, false},
        {"the sound muted", [](SdlSpeaker& s, Nanos now) { s.Change(now, What::Mute); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Nanos now = HostNow();
        speaker_.Change(now, What::Off);
        speaker_.Rest(now + SdlSpeaker::kRestAfter);
        ASSERT_TRUE(speaker_.Resting());
        c.wake(speaker_, now + SdlSpeaker::kRestAfter + 1);
        EXPECT_EQ(speaker_.Resting(), !c.open);
        speaker_.Change(HostNow(), What::Unmute);
        speaker_.Wake();
    }
}

// A rest closes the device behind the game's back; the press that comes
// while it still closes must get a device of its own, with a fresh stream.
TEST_F(SdlSpeakerTest, APressRightAfterARestHasADevice) {
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const Nanos now = HostNow();
        speaker_.Change(now, What::Tone, 440 + 110 * i);
        SleepFor(3 * kNanosPerMs);  // a few blocks asked for and made
        speaker_.Change(HostNow(), What::Off);
        speaker_.Rest(HostNow() + SdlSpeaker::kRestAfter);
        ASSERT_TRUE(speaker_.Resting());
        speaker_.Wake();
        ASSERT_FALSE(speaker_.Resting());
        EXPECT_NE(speaker_.RestsAt(), SdlSpeaker::kNever) << "no device after the press";
    }
}

TEST_F(SdlSpeakerTest, NeverRestsWhileNotAllowed) {
    speaker_.AllowRest(false);
    speaker_.Change(t0_, What::Off);
    EXPECT_EQ(speaker_.RestsAt(), SdlSpeaker::kNever);
    speaker_.Rest(t0_ + 10 * SdlSpeaker::kRestAfter);
    EXPECT_FALSE(speaker_.Resting());
}

}  // namespace
}  // namespace spaceduel
