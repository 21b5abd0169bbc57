#include "platform/net/lockstep_platform.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <variant>

#include "core/duel_pace.h"
#include "core/key_codes.h"
#include "platform/net/state_hash.h"

namespace spaceduel {

namespace {

constexpr int64_t kNsPerMs = 1000000;
// The other machine not heard from for this long is gone: a heartbeat goes
// every kBeatNs at least, so this is many missed ones, and the player hears
// of it within 2 seconds.
constexpr int64_t kSilenceNs = 1500 * kNsPerMs;
constexpr int64_t kBeatNs = 100 * kNsPerMs;
// The network is looked at every so many polls of the duel (a few a
// millisecond), and at every wait.
constexpr int64_t kPollsPerNetworkLook = 64;
// The game's state is compared twice a second of duel, and at every key a
// blocking screen reads.
constexpr int64_t kHashEvery = kDuelPollsPerSecond / 2;
// Round trips measured before the game; their middle one counts.
constexpr int kPings = 5;
// No input delay beyond this many seconds is taken from a host.
constexpr int64_t kMostDelay = 10 * kDuelPollsPerSecond;

}  // namespace

// The input delay for a round trip: the one-way time, and a margin for the
// network's jitter of a quarter of the round trip, at least 20 ms.
int64_t InputDelayFor(double roundTripMs) {
    const double ms = roundTripMs / 2 + std::max(20.0, roundTripMs / 4);
    return std::max<int64_t>(1, static_cast<int64_t>(ms * kDuelPollsPerSecond / 1000 + 0.999));
}

LockstepPlatform::LockstepPlatform(Platform& behind, NetLink& link, LockstepOptions options)
    : ForwardingPlatform(behind), link_(link), options_(std::move(options)) {}

// ---- before the game ----------------------------------------------------

bool LockstepPlatform::Connect() {
    if (!(Host() ? ConnectHost() : ConnectGuest())) return false;
    startNs_ = link_.NowNs();
    lastBeatNs_ = startNs_;
    if (options_.say) options_.say("");
    return true;
}

// One look at the network while waiting for the other machine: false when
// the player cancelled.
bool LockstepPlatform::LookBeforeTheGame() {
    link_.Service(options_.keepAlive ? 0 : 5);
    if (options_.keepAlive) options_.keepAlive();
    Notices();
    if (options_.escCancels) {
        while (BehindKeyWaitingAt(Polls())) {
            if (BehindNextKey() == kEsc) return false;
        }
    }
    return true;
}

void LockstepPlatform::GiveUpAfterTimeout(int64_t startNs) {
    if (options_.connectTimeoutMs > 0 && link_.NowNs() - startNs > options_.connectTimeoutMs * kNsPerMs)
        throw NetDuelOver{NetDuelOver::Why::Gone, "nobody answered in time"};
}

// The host waits for a greeting, measures the round trip and sends the
// welcome; a caller that leaves before the game is forgotten for the next.
bool LockstepPlatform::ConnectHost() {
    const int64_t start = link_.NowNs();
    std::vector<double> trips;
    uint32_t pingSequence = 0;
    int64_t pingSentNs = 0;
    bool greeted = false;
    for (;;) {
        if (!LookBeforeTheGame()) return false;
        const bool silent = link_.HasPartner() && link_.NowNs() - link_.LastHeardNs() > kSilenceNs;
        if (link_.PartnerGone() || silent) {
            link_.ForgetPartner();
            greeted = false;
            trips.clear();
            pingSentNs = 0;
        }
        GiveUpAfterTimeout(start);
        while (std::optional<NetMessage> m = link_.Next()) {
            if (std::holds_alternative<HelloMessage>(*m)) greeted = true;
            if (const PingMessage* ping = std::get_if<PingMessage>(&*m)) {
                if (!ping->echo) {
                    link_.Send(PingMessage{ping->sequence, ping->sentNs, true});
                } else if (ping->sequence == pingSequence && pingSentNs != 0) {
                    trips.push_back(static_cast<double>(link_.NowNs() - pingSentNs) / kNsPerMs);
                    pingSentNs = 0;
                }
            }
        }
        if (!greeted) continue;
        // One ping at a time; a ping lost for a second is sent again.
        if (static_cast<int>(trips.size()) < kPings) {
            if (pingSentNs == 0 || link_.NowNs() - pingSentNs > 1000 * kNsPerMs) {
                pingSentNs = link_.NowNs();
                link_.Send(PingMessage{++pingSequence, static_cast<uint64_t>(pingSentNs), false});
            }
            continue;
        }
        std::sort(trips.begin(), trips.end());
        roundTripMs_ = trips[trips.size() / 2];
        delay_ = InputDelayFor(roundTripMs_);
        startTime_ = static_cast<int64_t>(std::time(nullptr));
        link_.Send(WelcomeMessage{kNetMagic, kNetProtocol, 0, static_cast<uint32_t>(delay_),
                                  static_cast<uint64_t>(startTime_)});
        // The welcome takes half a round trip to arrive: both games start
        // together.
        const int64_t go = link_.NowNs() + static_cast<int64_t>(roundTripMs_ / 2 * kNsPerMs);
        while (link_.NowNs() < go) {
            link_.Service(options_.keepAlive ? 0 : 1);
            if (options_.keepAlive) options_.keepAlive();
        }
        return true;
    }
}

// The guest answers the host's pings until the welcome says the game is on.
bool LockstepPlatform::ConnectGuest() {
    const int64_t start = link_.NowNs();
    for (;;) {
        if (!LookBeforeTheGame()) return false;
        if (link_.HasPartner() && link_.NowNs() - link_.LastHeardNs() > kSilenceNs)
            throw NetDuelOver{NetDuelOver::Why::Gone, "the other machine has gone silent"};
        if (link_.PartnerGone()) throw NetDuelOver{NetDuelOver::Why::Refused, link_.GoneReason()};
        GiveUpAfterTimeout(start);
        while (std::optional<NetMessage> m = link_.Next()) {
            if (const PingMessage* ping = std::get_if<PingMessage>(&*m); ping != nullptr && !ping->echo)
                link_.Send(PingMessage{ping->sequence, ping->sentNs, true});
            if (const WelcomeMessage* welcome = std::get_if<WelcomeMessage>(&*m)) {
                if (welcome->magic != kNetMagic || welcome->protocol != kNetProtocol ||
                    welcome->inputDelay > kMostDelay)
                    throw NetDuelOver{NetDuelOver::Why::Refused, RefuseText(RefuseReason::Version)};
                delay_ = welcome->inputDelay;
                startTime_ = static_cast<int64_t>(std::min<uint64_t>(welcome->startTime, INT64_MAX));
                return true;
            }
        }
    }
}

void LockstepPlatform::Leave() {
    if (Host()) {
        complete_ = std::max(complete_, Polls() + delay_);
        SendStream(true);
    }
    link_.Send(ByeMessage{});
    link_.Close();
}

// ---- the stream -----------------------------------------------------------

int64_t LockstepPlatform::Ahead() const { return 2 * delay_ + kPollsPerTick; }

void LockstepPlatform::Order(KeyCodes key) {
    const int64_t stamp = std::max(lastStamp_, Polls() + 1 + delay_);
    const auto ms = static_cast<uint32_t>((link_.NowNs() - startNs_) / kNsPerMs);
    for (uint8_t i = 0; i < key.count; ++i) stream_.push_back({static_cast<uint64_t>(stamp), key.code[i], ms});
    lastStamp_ = stamp;
}

// The local player's next key, if one waits, as the key of this machine's
// seat: ordered here on the host, sent to the host from the guest.
void LockstepPlatform::ReadLocal(int64_t poll) {
    if (!BehindKeyWaitingAt(poll)) return;
    KeyCodes key;
    key.code[0] = BehindNextKey();
    key.count = 1;
    if (key.code[0] == 0) {
        if (!BehindKeyWaitingAt(poll)) return;  // a lone prefix plays nothing
        key.code[1] = BehindNextKey();
        key.count = 2;
    }
    const std::optional<KeyCodes> own = ToSeat(options_.seat, key);
    if (!own) return;
    if (Host()) {
        Order(*own);
    } else {
        link_.Send(InputMessage{*own});
    }
}

void LockstepPlatform::SendStream(bool force) {
    const int64_t now = link_.NowNs();
    const bool news = sentKeys_ < stream_.size() || complete_ - sentComplete_ >= kPollsPerTick;
    if (!news && !force && now - lastSendNs_ < kBeatNs) return;
    do {
        StreamMessage m;
        m.firstIndex = sentKeys_;
        const size_t end = std::min(stream_.size(), sentKeys_ + kMaxKeysPerMessage);
        m.keys.assign(stream_.begin() + static_cast<std::ptrdiff_t>(sentKeys_),
                      stream_.begin() + static_cast<std::ptrdiff_t>(end));
        // A part of a longer stream is complete only up to the next part.
        int64_t completeTo = complete_;
        if (end < stream_.size()) completeTo = std::min(completeTo, static_cast<int64_t>(stream_[end].poll) - 1);
        m.completeTo = static_cast<uint64_t>(completeTo);
        link_.Send(m);
        sentKeys_ = end;
        sentComplete_ = completeTo;
    } while (sentKeys_ < stream_.size());
    lastSendNs_ = now;
}

void LockstepPlatform::SendHeartbeat(bool force) {
    const int64_t now = link_.NowNs();
    const bool moved = !Host() && Polls() - sentPolls_ >= kPollsPerTick;
    if (!force && !moved && now - lastBeatNs_ < kBeatNs) return;
    link_.Send(HeartbeatMessage{static_cast<uint64_t>(Polls())});
    sentPolls_ = Polls();
    lastBeatNs_ = now;
}

// ---- what the other machine says -------------------------------------------

void LockstepPlatform::Notices() {
    for (const std::string& line : link_.TakeNotices()) std::fprintf(stderr, "spaceduel: %s\n", line.c_str());
}

void LockstepPlatform::Handle(const NetMessage& m) {
    if (const InputMessage* input = std::get_if<InputMessage>(&m)) {
        if (!Host()) return;
        if (BelongsToSeat(2, input->key)) {
            Order(input->key);
        } else {
            std::fprintf(stderr, "spaceduel: dropped a key from the other machine that is not player 2's\n");
        }
    } else if (const StreamMessage* s = std::get_if<StreamMessage>(&m)) {
        if (Host() || partnerLeft_) return;  // a leaving host's stream ended before its goodbye
        // The whole message is checked before any of it is taken: it goes on
        // where the stream stands, never back, and puts no key where the
        // stream was said to be complete.
        bool fits = s->firstIndex == stream_.size() && static_cast<int64_t>(s->completeTo) >= complete_;
        int64_t previous = lastStamp_;
        for (const StreamKey& k : s->keys) {
            const auto stamp = static_cast<int64_t>(k.poll);
            fits = fits && stamp >= previous && stamp > complete_;
            previous = stamp;
        }
        if (!fits) {
            std::fprintf(stderr, "spaceduel: dropped a stream message from the other machine that does not fit\n");
            return;
        }
        for (const StreamKey& k : s->keys) {
            stream_.push_back(k);
            lastStamp_ = static_cast<int64_t>(k.poll);
        }
        complete_ = static_cast<int64_t>(s->completeTo);
    } else if (const HeartbeatMessage* beat = std::get_if<HeartbeatMessage>(&m)) {
        // No guest gets past the stream sent to it: a heartbeat from beyond
        // is believed only that far, so a lie neither frees the host nor
        // runs its sums over.
        if (Host()) guestPolls_ = std::max(guestPolls_, std::min(static_cast<int64_t>(beat->polls), complete_));
    } else if (const HashMessage* hash = std::get_if<HashMessage>(&m)) {
        theirs_.push_back({{static_cast<int64_t>(hash->poll), static_cast<int64_t>(hash->keysRead)}, hash->hash});
        MatchHashes();
    } else if (const DivergedMessage* d = std::get_if<DivergedMessage>(&m)) {
        Diverged(static_cast<int64_t>(d->poll), false);
    } else if (const PauseMessage* pause = std::get_if<PauseMessage>(&m)) {
        if (pause->paused && paused_ == Paused::No) {
            paused_ = Paused::There;
            resumedThere_ = false;
            if (options_.pauseHere) options_.pauseHere();
            paused_ = Paused::No;
        } else if (!pause->paused && paused_ != Paused::No) {
            resumedThere_ = true;
        }
    } else if (std::holds_alternative<ByeMessage>(m)) {
        partnerLeft_ = true;
        // A host leaving sends its stream to its own poll and D, and this
        // guest is at most Ahead() behind it: no more is left to play, though
        // the stream was said to go further.
        if (!Host()) complete_ = std::min(complete_, Polls() + delay_ + Ahead());
    } else if (const PingMessage* ping = std::get_if<PingMessage>(&m)) {
        if (!ping->echo) link_.Send(PingMessage{ping->sequence, ping->sentNs, true});
    }
}

void LockstepPlatform::CheckAlive() {
    if (partnerLeft_) return;  // what it sent is played to its end first
    if (link_.PartnerGone()) throw NetDuelOver{NetDuelOver::Why::Gone, link_.GoneReason()};
    if (link_.NowNs() - link_.LastHeardNs() > kSilenceNs)
        throw NetDuelOver{NetDuelOver::Why::Gone, "the other machine has gone silent"};
}

void LockstepPlatform::Pump(bool network) {
    if (network) link_.Service(0);
    while (std::optional<NetMessage> m = link_.Next()) Handle(*m);
    Notices();
    CheckAlive();
    if (Host()) {
        complete_ = std::max(complete_, Polls() + delay_);
        SendStream(false);
    }
    SendHeartbeat(false);
}

// One short wait for the other machine: the window kept alive, or a sleep
// in the network.
void LockstepPlatform::WaitOnce() {
    if (partnerLeft_) throw NetDuelOver{NetDuelOver::Why::Left, "the other player has left the duel"};
    if (options_.keepAlive) {
        link_.Service(0);
        options_.keepAlive();
    } else {
        link_.Service(1);
    }
    ReadLocal(Polls());
    Pump(false);
}

// ---- the game's key reads --------------------------------------------------

bool LockstepPlatform::KeyWaitingAt(int64_t poll) {
    ReadLocal(poll);
    // Counted in polls, skipped ones included.
    if (poll - lastNetworkPoll_ >= kPollsPerNetworkLook) {
        lastNetworkPoll_ = poll;
        Pump(true);
    } else if (Host()) {
        complete_ = std::max(complete_, Polls() + delay_);
    }
    const bool late = complete_ < poll || (Host() && poll > guestPolls_ + Ahead());
    if (late) {
        const int64_t start = link_.NowNs();
        ++waits_;
        while (complete_ < poll || (Host() && poll > guestPolls_ + Ahead())) WaitOnce();
        waitedNs_ += link_.NowNs() - start;

    }
    if (nextHashPoll_ == 0) nextHashPoll_ = kHashEvery;
    if (poll >= nextHashPoll_) {
        Hash(poll);
        nextHashPoll_ = poll + kHashEvery;
    }
    foundByPoll_ = read_ < stream_.size() && static_cast<int64_t>(stream_[read_].poll) <= poll;
    return foundByPoll_;
}

uint8_t LockstepPlatform::NextKey() {
    if (!foundByPoll_) {
        // A blocking screen: every one is a checkpoint, key by key.
        Hash(Polls());
        while (read_ >= stream_.size()) WaitOnce();
    }
    foundByPoll_ = false;
    const StreamKey& key = stream_[read_++];
    lastKeyMs_ = key.ms;
    return key.code;
}

// The polls known to find no key and to pass no checkpoint; their time is
// let pass behind.
int64_t LockstepPlatform::QuietPolls(int64_t most) {
    if (nextHashPoll_ == 0) nextHashPoll_ = kHashEvery;
    int64_t n = std::min(most, complete_ - Polls());
    if (read_ < stream_.size()) n = std::min(n, static_cast<int64_t>(stream_[read_].poll) - Polls() - 1);
    n = std::min(n, nextHashPoll_ - Polls() - 1);
    if (Host()) n = std::min(n, guestPolls_ + Ahead() - Polls());
    if (n <= 0) return 0;
    return std::min(BehindQuietPolls(n), n);
}

void LockstepPlatform::WaitMs(int ms) {
    // The network is looked at through long effects, in slices.
    constexpr int kSlice = 50;
    if (!options_.keepAlive) {
        ForwardingPlatform::WaitMs(ms);
        Pump(true);
        return;
    }
    while (ms > 0) {
        const int slice = std::min(ms, kSlice);
        ForwardingPlatform::WaitMs(slice);
        ms -= slice;
        Pump(true);
    }
}

// ---- the same run on both machines ---------------------------------------

void LockstepPlatform::Hash(int64_t poll) {
    const uint64_t h = GameStateHash();
    const int64_t keys = static_cast<int64_t>(read_);
    mine_.push_back({{poll, keys}, h});
    link_.Send(HashMessage{static_cast<uint64_t>(poll), static_cast<uint64_t>(keys), h});
    MatchHashes();
}

// Checkpoints come in the same order on both machines; one that only one
// machine passed is a difference too.
void LockstepPlatform::MatchHashes() {
    while (!mine_.empty() && !theirs_.empty()) {
        const auto& [a, ha] = mine_.front();
        const auto& [b, hb] = theirs_.front();
        if (a == b) {
            if (ha != hb) Diverged(a.first, true);
            mine_.pop_front();
            theirs_.pop_front();
        } else {
            Diverged(std::min(a, b).first, true);
        }
    }
}

void LockstepPlatform::Diverged(int64_t poll, bool tell) {
    if (tell) link_.Send(DivergedMessage{static_cast<uint64_t>(poll)});
    link_.Close();
    throw NetDuelOver{NetDuelOver::Why::Diverged,
                      "the two machines' games went different ways at poll " + std::to_string(poll) +
                          "; the duel is stopped"};
}

// ---- pause ------------------------------------------------------------------

void LockstepPlatform::PauseChanged(bool paused) {
    if (paused) {
        if (paused_ == Paused::There) return;
        paused_ = Paused::Here;
        resumedThere_ = false;
        link_.Send(PauseMessage{true});
    } else {
        if (!resumedThere_) link_.Send(PauseMessage{false});
        if (paused_ == Paused::Here) paused_ = Paused::No;
        resumedThere_ = false;
    }
    link_.Service(0);
}

bool LockstepPlatform::WhilePaused() {
    link_.Service(0);
    while (std::optional<NetMessage> m = link_.Next()) {
        if (const PauseMessage* pause = std::get_if<PauseMessage>(&*m)) {
            if (!pause->paused) resumedThere_ = true;
            continue;
        }
        Handle(*m);
    }
    Notices();
    if (Host()) SendStream(false);
    SendHeartbeat(false);
    const bool gone = link_.PartnerGone() || link_.NowNs() - link_.LastHeardNs() > kSilenceNs;
    return !resumedThere_ && !gone;
}

}  // namespace spaceduel
