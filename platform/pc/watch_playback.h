#pragma once
// A recording played back at the pace it was played: the duel's keys at
// their polls, a blocking screen's key after the pause the player made
// since the key before it, all of it 8 times as fast while Tab is held. The
// recording's own time runs on host time given as an argument, stops for a
// pause, and ends where the recording ends. The keys are read from their
// source one at a time, as they are wanted, so a recording of any length
// plays in the same small memory.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "core/duel_pace.h"
#include "platform/pc/device_clock.h"

namespace spaceduel {

// A key of a recording to watch: read at `poll`, `ms` after the run began.
struct WatchedKey {
    int64_t poll;
    uint8_t code;
    int64_t ms;
    bool operator==(const WatchedKey&) const = default;
};

// The recording's time `polls` of the duel after `ms`: the duel's polls
// run at a fixed pace.
inline int64_t MsAfterPolls(int64_t ms, int64_t polls) { return ms + polls * 1000 / kDuelPollsPerSecond; }

// A recording's keys in order, each read only when the one before it has
// been given.
class WatchedKeys {
public:
    virtual ~WatchedKeys() = default;
    // The next key; none when the recording is used up (a growing one: none
    // yet, as long as it has not Ended).
    virtual std::optional<WatchedKey> Next() = 0;

    // A recording still being written (a room's duel, watched live): its
    // keys come as they are played, and the watching waits for them.
    virtual bool Growing() const { return false; }
    // Nothing more will come than what Next still gives.
    virtual bool Ended() { return true; }
    // Every key at a poll below this has come: the duel may poll on up to
    // there without a key.
    virtual int64_t QuietBelow() { return std::numeric_limits<int64_t>::max(); }
    // How far the run went, once its end has come; -1 where not known.
    virtual int64_t EndPolls() { return -1; }
    // The recording's time the latest of it has reached, in ms.
    virtual int64_t ReachedMs() { return 0; }
    // Why it ended, one line for the watcher; empty for a recording that
    // simply ran to its end.
    virtual std::string EndLine() { return ""; }
};

class WatchPlayback {
public:
    static constexpr int kSpeedUp = 8;  // Tab held

    void Start(std::unique_ptr<WatchedKeys> keys, int64_t endPoll, Nanos now);
    bool Active() const { return active_; }

    // Tab pressed or let go.
    void SetFast(bool fast, Nanos now);
    bool Fast() const { return fast_; }
    // A host span as the playback runs it: shorter while fast.
    Nanos Scaled(Nanos span) const { return fast_ ? span / kSpeedUp : span; }

    // The recording's time at host time `now`.
    Nanos Clock(Nanos now);
    // The host time since the last look does not count (a pause).
    void Resume(Nanos now) { clockAt_ = now; }

    // A growing recording's next key, where one has come since it was
    // last asked.
    void Refill() {
        if (!next_ && keys_) next_ = keys_->Next();
    }
    WatchedKeys* Source() const { return keys_.get(); }
    // The poll of the next key, where one has been read.
    std::optional<int64_t> NextPoll() const { return next_ ? std::optional(next_->poll) : std::nullopt; }
    // The recorded time of the key last given.
    int64_t LastGivenMs() const { return lastGivenMs_; }

    // Every key has been given.
    bool UsedUp() const { return !next_; }
    // Used up, and the poll asked is past the polls the recorded run
    // answered: the duel has polled as far as the recording went, as a
    // replay of it does.
    bool Over(int64_t poll) const { return UsedUp() && poll > endPoll_; }

    // The duel's poll `poll`: whether the next key was read by then.
    bool DueByPoll(int64_t poll);
    // Whether the last poll asked found the next key: then it is given at
    // once, else it waits for its time as a blocking screen's key.
    bool FoundByPoll() const { return foundByPoll_; }
    // A blocking screen: the host time left before the next key is due (0
    // or less: due now). A key already found by a poll is due at once.
    Nanos HostTimeLeft(Nanos now);
    // The next key, given to the game now; not when UsedUp().
    uint8_t Take(Nanos now);

private:
    bool active_ = false;
    std::unique_ptr<WatchedKeys> keys_;
    std::optional<WatchedKey> next_;  // read, not yet given
    int64_t endPoll_ = 0;
    bool foundByPoll_ = false;  // the next key was due at the last poll asked
    bool fast_ = false;
    Nanos clock_ = 0;          // the recording's time, run at 1x or 8x
    Nanos clockAt_ = 0;        // host time of the clock's last step
    Nanos lastGivenAt_ = 0;    // the clock when the last key was given
    int64_t lastGivenMs_ = 0;  // and that key's recorded ms
};

}  // namespace spaceduel
