#pragma once
// A network duel in lockstep: two machines run the same game from one key
// stream that they agree on before either reads it. Each machine stamps
// its own player's keys with a time of the duel at least the input delay D
// ahead of its own, and sends its stream, again and again until the other
// takes it, with "every key of mine stamped up to T is sent". Both read the
// two streams merged by stamp (the host's first where stamps are equal) as
// the replay tool reads a script (a poll finds a key once its stamp is
// reached; a blocking read takes the next key whatever its stamp) and never
// answer a poll past what both streams are known complete to: they wait
// instead, the window kept alive.
//
// The duel's time is its poll count, moved on at each blocking read to the
// time the key it took can reach both machines, as its own machine saw it
// (the same on both); while a blocking read waits, each machine's own time
// runs on with the clock, so keys of the hangar are stamped and taken as
// fairly as those of the duel. Each
// machine measures how far ahead of the other it runs, and the two trade
// what they found (as rollback games trade their frame advantage): the one
// ahead holds for the difference, so that neither keeps a lead and either
// player's key reaches both screens after about D. D follows the measured
// round trip and its jitter; the host sets it, and both change it at the
// same time of the duel.
//
// Inside the duel it plays ahead (duel_rollback.h): its own player's keys
// are stamped at the next poll and played at once, the other player is
// taken to press nothing new, and when the other machine's keys arrive for
// polls already played the duel goes back and plays them again before the
// frame is shown. A key of the other player played so for the first time
// is seen and heard in full there and then, as that machine's player saw
// and heard it when pressing it: each machine spends every effect's time
// once, so neither gets ahead by the other's lasers. No machine runs more
// than the rollback window ahead of what it knows of the other (it waits
// there), and a delay longer than the window is taken up, for the part
// beyond it, by stamping the own keys later, as the lockstep does. What is
// recorded and compared is only what both know for sure.
//
// It stands in front of the machine's own platform (the window, or a
// headless one in tests), which shows, sounds and gives the local player's
// keys. It keeps time by the link's clock. Both sides hash the game at the
// same checkpoints and compare. A silent line holds the duel with a
// count-down for up to 20 seconds and goes on when it comes back; the other
// machine gone, a different run, or the other player leaving ends the duel
// with NetDuelOver.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/duel_rollback.h"
#include "platform/forwarding_platform.h"
#include "platform/net/net_link.h"
#include "platform/net/net_message.h"
#include "platform/net/seat_translation.h"

namespace spaceduel {

// How the duel ended, thrown out of the game's key reads (the game never
// catches it; whoever started the run does).
struct NetDuelOver {
    enum class Why { Left, Gone, Diverged, Refused };
    Why why;
    std::string message;  // one line for the player
};

// The input delay D, in polls, for a measured round trip and its jitter
// (how far a round trip strays above the usual one): the one-way time, the
// jitter, and a margin for how often the streams are sent.
int64_t InputDelayFor(double roundTripMs, double jitterMs = 0);

// The most ticks a duel plays ahead of the other machine's keys: a
// correction deeper than a second would show.
inline constexpr int kMostRollbackTicks = 30;

// No partner is gone before this much silence: a line that comes back
// within it goes on where it stopped.
inline constexpr int64_t kPartnerSilenceMs = 20000;

struct LockstepOptions {
    int seat = 1;  // 1: the host, player 1; 2: the guest, player 2
    // While waiting: lets the machine's own platform breathe (the window's
    // events, its frames); empty where nothing needs it, and the wait then
    // sleeps in the network.
    std::function<void()> keepAlive;
    // A line for the player to see while it holds ("" takes it away).
    std::function<void(const std::string&)> say;
    // The other player paused: pause here too, until a key or the other
    // player goes on (WhilePaused says when).
    std::function<void()> pauseHere;
    // Twice a second of the duel, for whoever shows its figures.
    std::function<void()> figuresChanged;
    // Where set (the window), the platform behind does the duel's looks at
    // the network itself, every `periodNs` through its quiet stretches,
    // rather than have each look end the stretch: it is handed the look
    // (told how many of the stretch's polls have passed; true ends the
    // stretch there), and an empty one once the duel is gone.
    std::function<void(int64_t periodNs, std::function<bool(int64_t passed)> look)> lookWhileQuiet;
    // Esc cancels the wait for the other machine; a machine with no player
    // at its keyboard leaves its keys alone until the game starts.
    bool escCancels = true;
    // Where the wait for the other machine's greeting is given up; 0: never.
    int connectTimeoutMs = 0;
    // How many ticks the duel may play ahead of what it knows of the other
    // machine, correcting it when the other's keys arrive; 0: none, every
    // key takes the input delay (the window game plays ahead by default,
    // kDefaultRollbackTicks).
    int rollbackTicks = 0;
    static constexpr int kDefaultRollbackTicks = 8;
};

// What the duel's line looks like, for the player and the benchmarks.
struct NetFigures {
    double roundTripMs = 0;  // the latest measured
    int64_t inputDelay = 0;  // D in polls
    double lossPercent = 0;  // of the other machine's keys messages, so far
    int64_t waits = 0;       // polls that waited for the other machine
    int64_t waitedMs = 0;    // and how long in all
    int64_t holds = 0;       // times this machine held back, being ahead
    int64_t heldMs = 0;
    int64_t delayChanges = 0;
    int64_t corrections = 0;     // times the duel went back for the other machine's keys
    int64_t correctedPolls = 0;  // and how many polls it played again in all
    int64_t checkpoints = 0;     // the game's hashes compared with the other machine's, and found alike
};

class LockstepPlatform : public ForwardingPlatform, private DuelRollback {
public:
    LockstepPlatform(Platform& behind, NetLink& link, LockstepOptions options);
    ~LockstepPlatform() override;
    LockstepPlatform(const LockstepPlatform&) = delete;
    LockstepPlatform& operator=(const LockstepPlatform&) = delete;

    // Before the game: waits for the other machine, measures the round trip
    // and agrees on D. False when the player cancelled; NetDuelOver when the
    // other machine refused or is gone.
    bool Connect();

    // The game is over here: the stream is sent to its end with a goodbye.
    void Leave();

    int64_t InputDelay() const { return delay_; }
    // How many polls from now a key of this machine's player, read now, is
    // played: the input delay and a poll, or in the duel played ahead only
    // the part of the delay the window cannot take up, and never before a
    // poll the own stream is already complete to.
    int64_t OwnKeyLead() const;
    // The duel's time now: the poll count, moved on at blocking reads to
    // where the keys they took could reach both machines. The keys' stamps
    // are in it.
    int64_t DuelTime() const { return TimeAt(Polls()); }
    // When the game started on the host, in seconds since 1970: the same on
    // both machines, for the recordings' head.
    int64_t StartTime() const { return startTime_; }
    double RoundTripMs() const { return roundTripMs_; }
    // When the key last read was stamped, in ms since the game began on the
    // machine that stamped it: the same on both machines, for the
    // recordings' times.
    int64_t LastKeyMs() const { return lastKeyMs_; }
    // How often a poll of the duel waited for the other machine, and for how
    // long in all (a blocking screen waiting for a key is no such wait).
    int64_t Waits() const { return waits_; }
    int64_t WaitedMs() const { return waitedNs_ / 1000000; }
    NetFigures Figures() const;
    // From each key of this machine's player that a poll of the duel found
    // to the game reading it here, in ms: the latency its player feels in
    // the duel, but for the frame that shows it.
    const std::vector<double>& OwnKeyDelaysMs() const { return ownKeyDelaysMs_; }
    // From each key of the other player, as its machine stamped it, to the
    // game here playing it for the first time, in ms (both machines' games
    // start together): how late this screen shows the other's key, but for
    // the frame.
    const std::vector<double>& OtherKeyDelaysMs() const { return otherKeyDelaysMs_; }
    // The other machine's stream as this one has taken it: what a poll may
    // find of the other player's keys, and nothing it refused.
    const std::vector<StreamKey>& OtherKeys() const { return Other().keys; }

    // The window's pause hooks: the local player paused or went on, and a
    // look at the network while paused (false: the pause should end here,
    // the other player went on or is gone).
    void PauseChanged(bool paused);
    bool WhilePaused();

    void WaitMs(int ms) override;
    void ToneOn(int hz) override;
    void ToneOff() override;
    void SetBackdropColour(int c) override;
    DuelRollback* Rollback() override;

    // Tells the platform behind the run's poll count as it stands, for what
    // it writes of the run at the end.
    void TellPollsBehind() { BehindQuietPolls(0); }

protected:
    bool KeyWaitingAt(int64_t poll) override;
    uint8_t NextKey() override;
    int64_t QuietPolls(int64_t most) override;
    int64_t KnownQuietPolls(int64_t most) override;

private:
    using Checkpoint = std::pair<int64_t, int64_t>;  // poll, keys read
    // One player's keys as its machine stamped them.
    struct Stream {
        std::vector<StreamKey> keys;
        int64_t complete = 0;  // every key stamped up to here is in keys
        size_t read = 0;       // keys the game has read
    };
    // What a state saved at the top of a poll of the duel holds of this
    // platform's own.
    struct KeptMark {
        int64_t polls;
        size_t read[2];
        int64_t nextHashPoll;
    };
    // A key the game read, or a checkpoint it passed, in the duel: passed
    // on once both machines agree on every key up to its poll.
    struct HeldRead {
        int64_t poll;
        uint8_t code;
        int64_t ms;
    };
    struct HeldHash {
        int64_t poll;
        int64_t keys;
        uint64_t hash;
    };
    class HeldReads : public KeyListener {
    public:
        explicit HeldReads(LockstepPlatform& lockstep) : lockstep_(lockstep) {}
        void KeyRead(int64_t poll, uint8_t code) override { lockstep_.HoldRead(poll, code); }
        // A mark is told once, and stands whatever is played again after it.
        void PollsReached(int64_t polls) override { lockstep_.heldMarks_.push_back(polls); }

    private:
        LockstepPlatform& lockstep_;
    };

    // The duel played ahead (duel_rollback.h).
    int64_t WindowPolls() const override;
    void DuelBegins() override;
    void DuelEnds() override;
    DuelMark Mark() override;
    std::optional<int64_t> ChangedFrom() override;
    void Replay(const DuelMark& from, int64_t to) override;
    void Replayed() override;
    void Settle() override;
    bool Predicting() const { return inDuel_; }
    bool Silent() const { return replaying_ && !audible_; }
    // The poll the duel has played to: while it plays again, where it goes.
    int64_t PresentPoll() const { return replaying_ ? replayTo_ : std::max(Polls(), quietAt_); }
    int64_t PollAt(int64_t time) const { return time - base_ + basePoll_; }
    // The delay the own keys take: in the duel only the part of the input
    // delay the window cannot take up.
    int64_t OwnDelay() const;
    // The stamp a key of the own player read now takes.
    int64_t NextOwnStamp() const;
    void HoldRead(int64_t poll, uint8_t code);
    void PassAgreed();
    // The held "polls reached" marks up to `polls`: each once the keys below it are passed on.
    void PassMarks(int64_t polls);
    int64_t QuietBound(int64_t most) const;
    void SendHash(int64_t poll, int64_t keys, uint64_t h);

    bool Host() const { return options_.seat == 1; }
    Stream& Own() { return streams_[options_.seat - 1]; }
    Stream& Other() { return streams_[2 - options_.seat]; }
    const Stream& Other() const { return streams_[2 - options_.seat]; }
    bool ConnectHost();
    bool ConnectGuest();
    bool LookBeforeTheGame();
    void GiveUpAfterTimeout(int64_t startNs);
    bool SilentBeforeTheGame() const;

    // The duel's time at a poll, and this machine's own: a blocking read's
    // runs on with the clock.
    int64_t TimeAt(int64_t poll) const { return base_ + (poll - basePoll_); }
    int64_t LocalTime() const;
    // The stream whose key the game reads next, if it is known yet.
    std::optional<int> NextStream() const;

    void Pump(bool network);
    bool LookWhileQuiet(int64_t passed);
    void LookAtTheLink(int sleepMs);
    void WaitOnce();
    void SayCountdown();
    void ReadLocal(int64_t poll);
    void Stamp(KeyCodes key);
    void MoveOwnComplete();
    void SendKeys(bool now);
    template <typename M>
    void FillKeys(M& m, int64_t& completeTo);
    void Handle(const NetMessage& m);
    void HandleKeys(const KeysMessage& m);
    bool TakeKeys(uint64_t firstIndex, uint64_t completeTo, const std::vector<StreamKey>& keys);
    void MeasureTrip(int64_t rttNs);
    void AdaptDelay();
    void ApplyDelaySwitch(int64_t time);
    std::optional<int64_t> LeadToHold() const;
    void HoldIfAhead();
    void ForgetLeads();
    void Hash(int64_t poll);
    void MatchHashes();
    [[noreturn]] void Diverged(int64_t poll, bool tell);
    void CheckAlive();
    void Notices();

    NetLink& link_;
    LockstepOptions options_;

    int64_t delay_ = 1;
    std::optional<DelayMessage> nextDelay_;  // agreed, not yet reached
    int64_t delayChanges_ = 0;
    int64_t lastAdaptNs_ = 0;
    double roundTripMs_ = 0;
    std::deque<double> trips_;  // the latest round trips, ms
    int64_t startNs_ = 0;
    int64_t startTime_ = 0;

    Stream streams_[2];  // the host's, the guest's
    int64_t base_ = 0;   // the duel's time at poll basePoll_
    int64_t basePoll_ = 0;
    bool blocked_ = false;  // a blocking read waits: the own time runs on from blockedFrom_
    int64_t blockedSinceNs_ = 0;
    int64_t blockedFrom_ = 0;
    int64_t lastKeyMs_ = 0;
    std::optional<int> foundByPoll_;
    int64_t nextHashPoll_ = 0;
    int64_t lastNetworkPoll_ = 0;

    // What this machine sent, and what the other has taken of it.
    uint64_t taken_ = 0;
    size_t sentKeys_ = 0;
    int64_t sentComplete_ = -1;
    int64_t lastSendNs_ = 0;
    uint64_t sequence_ = 0;
    std::vector<int64_t> pressNs_;  // by place in the own stream
    std::vector<double> ownKeyDelaysMs_;
    std::vector<double> otherKeyDelaysMs_;

    // What the other machine said of its clock and its time.
    uint64_t theirSentNs_ = 0;
    int64_t theirSentHeardNs_ = 0;
    int64_t advantage_ = 0;       // this machine's lead as the latest keys message found it
    std::deque<int64_t> leads_;   // half the difference of the two machines' advantages
    int64_t noHoldBeforeNs_ = 0;
    bool holdDue_ = false;  // a look inside a quiet stretch found a hold due
    uint64_t theirFirstSequence_ = 0;
    uint64_t theirLastSequence_ = 0;
    uint64_t theirRecent_ = 0;  // the 64 sequence numbers up to the last, as bits
    int64_t theirMessages_ = 0;

    std::deque<std::pair<Checkpoint, uint64_t>> mine_, theirs_;

    bool partnerLeft_ = false;  // a goodbye came: what was sent is still played
    enum class Paused { No, Here, There } paused_ = Paused::No;
    bool resumedThere_ = false;
    int64_t saidCountdown_ = -1;  // the seconds the count-down shows; -1: none
    int64_t lastFiguresNs_ = 0;

    int64_t waits_ = 0;
    int64_t waitedNs_ = 0;
    int64_t holds_ = 0;
    int64_t heldNs_ = 0;

    // The duel played ahead.
    bool inDuel_ = false;
    bool replaying_ = false;
    bool audible_ = false;  // a key of the other player's is played for the first time: its effect is heard
    int64_t replayTo_ = 0;
    int backdrop_ = 0;
    std::optional<int64_t> changedFrom_;  // the earliest time played whose keys came since
    int64_t quietTo_ = 0;                 // the poll a quiet stretch being let pass reaches
    int64_t quietAt_ = 0;                 // and, in a look on its way, the poll it has come to
    size_t otherPlayed_ = 0;              // keys of the other stream whose effects have been played
    std::deque<KeptMark> marks_;
    std::deque<HeldRead> heldReads_;
    std::deque<HeldHash> heldHashes_;
    std::deque<int64_t> heldMarks_;
    int64_t agreedPoll_ = 0;  // what was read and passed up to here is passed on
    HeldReads holding_{*this};
    KeyListener* listener_ = nullptr;  // whoever listens to the run's keys, for the agreed ones
    int64_t corrections_ = 0;
    int64_t correctedPolls_ = 0;
    int64_t checkpoints_ = 0;
};

}  // namespace spaceduel
