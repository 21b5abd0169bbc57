#pragma once
// The one door from the game to the outside world. The game draws its
// picture itself, into Screen(); a platform shows that picture, recolours
// palette entry 0, hands over keys, sounds the tone and waits. Everything
// else (drawing, the random generator, the maths) is the game's own, so
// every platform runs the very same run.
//
// What a platform provides:
//   OpenScreen        the window or device is ready to show Screen() (a
//                     platform that cannot show it ends the program with
//                     status 1 and one line)
//   CloseScreen       done showing
//   SetBackdropColour every colour-0 pixel shows palette colour c from now on
//                     (the duel's hit flashes); 0 is black again
//   KeyWaitingAt      whether the next key would come at once, at the run's
//                     poll `poll`; the duel's one look at the keyboard per
//                     poll, so it must be cheap
//   NextKey           the next 8-bit code, blocking; an extended key is 0
//                     and then its scan code
//   ToneOn, ToneOff   the speaker; a tone of 18 Hz or less changes nothing
//   WaitMs            time passes; what was drawn shows meanwhile
//
// The game reads keys only through KeyWaiting and WaitKey, which every
// platform shares: whatever the keys' source (keyboard, script, recording),
// they are the one key stream of the run, counted and stamped here.

#include <cstdint>

namespace spaceduel {

class DuelRollback;

// Told of every code the game reads, with the poll at which it read it: the
// run's poll count as it stood, which in the duel is the poll that found
// the key. The two codes of an extended key are two reads.
class KeyListener {
public:
    virtual ~KeyListener() = default;
    virtual void KeyRead(int64_t poll, uint8_t code) = 0;
    // Every key at a poll below `polls` has been read: told at each whole
    // number of the period asked for (Platform::MarkPollsEvery) as soon as
    // the run has answered that many polls, before a key of that poll is
    // read. The same run tells the same marks at the same places among its
    // keys, whatever its pace and however many polls it skips at once.
    virtual void PollsReached(int64_t /*polls*/) {}
};

class Platform {
public:
    virtual ~Platform() = default;

    virtual void OpenScreen() = 0;
    virtual void CloseScreen() = 0;
    virtual void SetBackdropColour(int c) = 0;

    // One poll of the keyboard: true when WaitKey would answer at once. The
    // polls of a run are counted from 0 and never reset; a poll that does
    // not answer (the run is stopped in it) is not counted.
    bool KeyWaiting() {
        const int64_t poll = polls_ + 1;
        const bool waiting = KeyWaitingAt(poll);
        polls_ = poll;
        if (polls_ >= nextMark_) TellMarks();
        return waiting;
    }
    // The next code, blocking; blocking reads count no polls.
    uint8_t WaitKey() {
        const uint8_t code = NextKey();
        if (listener_ != nullptr) listener_->KeyRead(polls_, code);
        return code;
    }
    int64_t Polls() const { return polls_; }
    void ListenToKeys(KeyListener* listener) { listener_ = listener; }
    // The listener is told PollsReached at every `period` polls from now
    // on (a growing recording's watchers play that far); 0: never.
    void MarkPollsEvery(int64_t period);

    KeyListener* Listener() const { return listener_; }

    // A platform that plays the duel ahead of what it knows and corrects it
    // (duel_rollback.h); none for every other.
    virtual DuelRollback* Rollback() { return nullptr; }

    // Counts at once up to `most` polls that the platform knows will find
    // no key and stop nothing, as if each had been made; returns how many.
    int64_t SkipQuietPolls(int64_t most) { return CountQuiet(most > 0 ? QuietPolls(most) : 0, most); }
    // The same for polls the platform knows to be quiet without letting any
    // time pass for them (a replay, from its script): the duel may then run
    // many ticks' worth at once. Where it cannot tell, none.
    int64_t SkipKnownQuietPolls(int64_t most) { return CountQuiet(most > 0 ? KnownQuietPolls(most) : 0, most); }

    virtual void ToneOn(int hz) = 0;
    virtual void ToneOff() = 0;
    virtual void WaitMs(int ms) = 0;

protected:
    virtual bool KeyWaitingAt(int64_t poll) = 0;
    virtual uint8_t NextKey() = 0;
    // How many of the next polls, at most `most`, find no key and stop
    // nothing: a replay knows it from its script; a window lets their time
    // pass (waking for a key) and says how many passed.
    virtual int64_t QuietPolls(int64_t /*most*/) { return 0; }
    // Of those, how many it knows of without waiting; a platform whose
    // polls take real time knows of none.
    virtual int64_t KnownQuietPolls(int64_t /*most*/) { return 0; }

private:
    // Counts `quiet` polls as made, no more than `most`.
    int64_t CountQuiet(int64_t quiet, int64_t most) {
        const int64_t n = quiet < most ? quiet : most;
        polls_ += n;
        if (polls_ >= nextMark_) TellMarks();
        return n;
    }

    // A platform in front of this one asks it for keys the way the game's
    // KeyWaiting and WaitKey do.
    friend class ForwardingPlatform;

    void TellMarks();

    int64_t polls_ = 0;
    KeyListener* listener_ = nullptr;
    static constexpr int64_t kNoMark = INT64_MAX;
    int64_t markEvery_ = 0;
    int64_t nextMark_ = kNoMark;  // the next mark is told once this many polls are answered
};

// The platform the game is running on. Exactly one is installed at a time;
// tests and the replay tool install a fresh one for every run.
Platform& platform();

class PlatformInstall {
public:
    explicit PlatformInstall(Platform& p);
    ~PlatformInstall();
    PlatformInstall(const PlatformInstall&) = delete;
    PlatformInstall& operator=(const PlatformInstall&) = delete;

private:
    Platform* previous_;
};

}  // namespace spaceduel
