#pragma once
// A network duel in lockstep: two machines run the same game from one key
// stream that they agree on before either reads it. The host (player 1)
// orders every key, its own and the guest's, stamping each with a poll no
// earlier than the last stamp and at least the input delay D ahead of its
// own poll count, and sends the stream with "every key up to poll P is
// sent". Both sides then read the stream as the replay tool reads a
// script (a poll finds a key once its stamp is reached; a blocking read
// takes the next key whatever its stamp) and never answer a poll past what
// is known to be complete: they wait instead, the window kept alive.
//
// It stands in front of the machine's own platform (the window, or a
// headless one in tests), which shows, sounds and gives the local player's
// keys. It keeps time by the link's clock, the one the link tells the
// other machine's silence by. Both sides hash the game at the same
// checkpoints and compare; the other machine gone, a different run, or the
// other player leaving ends the duel with NetDuelOver.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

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

// The input delay D, in polls, for a measured round trip: the one-way time
// and a margin for jitter.
int64_t InputDelayFor(double roundTripMs);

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
    // Esc cancels the wait for the other machine; a machine with no player
    // at its keyboard leaves its keys alone until the game starts.
    bool escCancels = true;
    // Where the wait for the other machine's greeting is given up; 0: never.
    int connectTimeoutMs = 0;
};

class LockstepPlatform : public ForwardingPlatform {
public:
    LockstepPlatform(Platform& behind, NetLink& link, LockstepOptions options);

    // Before the game: waits for the other machine, measures the round trip
    // and agrees on D. False when the player cancelled; NetDuelOver when the
    // other machine refused or is gone.
    bool Connect();

    // The game is over here: the stream is sent to its end and the other
    // machine told.
    void Leave();

    int64_t InputDelay() const { return delay_; }
    // When the game started on the host, in seconds since 1970: the same on
    // both machines, for the recordings' head.
    int64_t StartTime() const { return startTime_; }
    double RoundTripMs() const { return roundTripMs_; }
    // When the key last read was stamped, in ms since the game began on the
    // host: the same on both machines, for the recordings' times.
    int64_t LastKeyMs() const { return lastKeyMs_; }
    // How often a poll of the duel waited for the other machine, and for how
    // long in all (a blocking screen waiting for a key is no such wait).
    int64_t Waits() const { return waits_; }
    int64_t WaitedMs() const { return waitedNs_ / 1000000; }

    // The window's pause hooks: the local player paused or went on, and a
    // look at the network while paused (false: the pause should end here,
    // the other player went on or is gone).
    void PauseChanged(bool paused);
    bool WhilePaused();

    void WaitMs(int ms) override;

    // Tells the platform behind the run's poll count as it stands, for what
    // it writes of the run at the end.
    void TellPollsBehind() { BehindQuietPolls(0); }

protected:
    bool KeyWaitingAt(int64_t poll) override;
    uint8_t NextKey() override;
    int64_t QuietPolls(int64_t most) override;

private:
    using Checkpoint = std::pair<int64_t, int64_t>;  // poll, keys read
    bool Host() const { return options_.seat == 1; }
    bool ConnectHost();
    bool ConnectGuest();
    bool LookBeforeTheGame();
    void GiveUpAfterTimeout(int64_t startNs);
    void Pump(bool network);
    void WaitOnce();
    void ReadLocal(int64_t poll);
    void Order(KeyCodes key);
    void Handle(const NetMessage& m);
    void SendStream(bool force);
    void SendHeartbeat(bool force);
    void Hash(int64_t poll);
    void MatchHashes();
    [[noreturn]] void Diverged(int64_t poll, bool tell);
    void CheckAlive();
    int64_t Ahead() const;  // how far past the guest the host may run
    void Notices();

    NetLink& link_;
    LockstepOptions options_;

    int64_t delay_ = 1;
    double roundTripMs_ = 0;
    int64_t startNs_ = 0;
    int64_t startTime_ = 0;

    std::vector<StreamKey> stream_;  // the agreed stream so far
    size_t read_ = 0;                // keys the game has read
    int64_t complete_ = 0;           // every key stamped up to here is in stream_
    int64_t lastStamp_ = 0;
    int64_t lastKeyMs_ = 0;
    bool foundByPoll_ = false;
    int64_t nextHashPoll_ = 0;

    // The host's view of the guest, and what it has sent.
    int64_t guestPolls_ = 0;
    size_t sentKeys_ = 0;
    int64_t sentComplete_ = -1;
    int64_t lastSendNs_ = 0;
    int64_t sentPolls_ = -1;
    int64_t lastBeatNs_ = 0;
    int64_t lastNetworkPoll_ = 0;

    std::deque<std::pair<Checkpoint, uint64_t>> mine_, theirs_;

    bool partnerLeft_ = false;  // a goodbye came: what was sent is still played
    enum class Paused { No, Here, There } paused_ = Paused::No;
    bool resumedThere_ = false;

    int64_t waits_ = 0;
    int64_t waitedNs_ = 0;
};

}  // namespace spaceduel
