#pragma once
// A platform in front of another: it shows, sounds and waits through the
// platform behind it and may add keys of its own or stand between the
// keyboard and the game (a computer in a seat, the other machine of a
// network duel). Every operation goes to the platform behind unless the
// one in front overrides it; the keys the game reads are still counted and
// stamped once, by the platform the game has installed.

#include "platform/platform.h"

namespace spaceduel {

class ForwardingPlatform : public Platform {
public:
    explicit ForwardingPlatform(Platform& behind) : behind_(behind) {}

    void OpenScreen() override { behind_.OpenScreen(); }
    void CloseScreen() override { behind_.CloseScreen(); }
    void SetBackdropColour(int c) override { behind_.SetBackdropColour(c); }
    void ToneOn(int hz) override { behind_.ToneOn(hz); }
    void ToneOff() override { behind_.ToneOff(); }
    void WaitMs(int ms) override { behind_.WaitMs(ms); }

    // Tells the platform behind the run's poll count as this one has it,
    // for whoever asks that one once the run is over.
    void SyncBehindPolls() { behind_.polls_ = Polls(); }

protected:
    bool KeyWaitingAt(int64_t poll) override { return BehindKeyWaitingAt(poll); }
    uint8_t NextKey() override { return BehindNextKey(); }
    int64_t QuietPolls(int64_t most) override { return BehindQuietPolls(most); }

    // The platform behind's own answers, for an override to build on. The
    // platform behind sees the run's poll count as this one counts it.
    bool BehindKeyWaitingAt(int64_t poll) {
        behind_.polls_ = Polls();
        return behind_.KeyWaitingAt(poll);
    }
    uint8_t BehindNextKey() {
        behind_.polls_ = Polls();
        return behind_.NextKey();
    }
    // Never more than `most`: a platform may answer past what it was asked
    // (the replay knows its whole quiet stretch), which would carry the
    // run past a key of the one in front.
    int64_t BehindQuietPolls(int64_t most) {
        behind_.polls_ = Polls();
        const int64_t quiet = behind_.QuietPolls(most);
        return quiet < most ? quiet : most;
    }

    Platform& behind() { return behind_; }

    // The run's poll count put back to a state saved earlier in the duel.
    void ReturnToPoll(int64_t poll) { polls_ = poll; }

private:
    Platform& behind_;
};

}  // namespace spaceduel
