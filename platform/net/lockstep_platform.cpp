#include "platform/net/lockstep_platform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <variant>

#include "core/duel_pace.h"
#include "core/key_codes.h"
#include "platform/net/state_hash.h"

namespace spaceduel {

namespace {

constexpr int64_t kNsPerMs = 1000000;
constexpr int64_t kPollsPerMs = kDuelPollsPerSecond / 1000;
constexpr int64_t kSilenceNs = kPartnerSilenceMs * kNsPerMs;
// A silence shorter than this is the line's usual unevenness: only a longer
// one is counted down on the screen.
constexpr int64_t kCountdownAfterNs = 1000 * kNsPerMs;
// The stream is sent whenever it has a new key or is complete this much
// further, and at least this often while nothing moves.
constexpr int64_t kSendEveryPolls = 4 * kPollsPerMs;
// A look a little short of that (a window's clock, not its polls, times
// it) still sends.
constexpr int64_t kSendEarlyPolls = kPollsPerMs / 2;
constexpr int64_t kBeatNs = 100 * kNsPerMs;
// The network is looked at as often as the stream is sent, so that each
// look sends it, and at every wait.
constexpr int64_t kPollsPerNetworkLook = kSendEveryPolls;
// The game's state is compared twice a second of duel, and at every key a
// blocking screen reads.
constexpr int64_t kHashEvery = kDuelPollsPerSecond / 2;
// Round trips measured before the game; their middle one counts.
constexpr int kPings = 5;
// No input delay beyond this many seconds is taken from a host.
constexpr int64_t kMostDelay = 10 * kDuelPollsPerSecond;
// No honest machine stamps a key further ahead of the other than its delay
// and the time a hangar screen's clocks may drift apart.
constexpr int64_t kMostAhead = 2 * kMostDelay + 60 * kDuelPollsPerSecond;
// The round trips the delay follows: the latest so many, looked at every
// second, and a change made only where it is worth it, from a time of the
// duel both machines reach after the host's word has arrived.
constexpr size_t kTripsKept = 128;
constexpr int64_t kAdaptEveryNs = 1000 * kNsPerMs;
constexpr int64_t kLeastDelayChange = kPollsPerTick / 3;
constexpr int64_t kSwitchLeadNs = 500 * kNsPerMs;
// A machine further ahead than this holds back for its lead (a shorter hold
// would be made up by the window's pace), once the lead has been measured a
// few times, and again only after a round trip has shown its effect.
constexpr int64_t kHoldAbove = 6 * kPollsPerMs;
constexpr size_t kLeadsKept = 8;
constexpr size_t kLeadsNeeded = 4;
constexpr int64_t kLongestHold = 200 * kPollsPerMs;
constexpr int64_t kAdvantageBound = int64_t{1} << 40;

int64_t PollsToNs(int64_t polls) { return polls * (1000000000 / kDuelPollsPerSecond); }

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// How far round trips stray above their middle one: all but the slowest
// twentieth of them are within it.
double Jitter(std::vector<double> trips, double middle) {
    if (trips.empty()) return 0;
    const size_t at = std::min(trips.size() - 1, trips.size() * 19 / 20);
    std::nth_element(trips.begin(), trips.begin() + static_cast<std::ptrdiff_t>(at), trips.end());
    return std::max(0.0, trips[at] - middle);
}

}  // namespace

// The one-way time, the jitter, and a margin for the streams' sending (a
// message every 4 ms, a few of them lost now and then) and for a lead the
// time sync lets stand.
int64_t InputDelayFor(double roundTripMs, double jitterMs) {
    const double ms = roundTripMs / 2 + jitterMs + 25;
    return std::clamp<int64_t>(static_cast<int64_t>(ms * kPollsPerMs + 0.999), 1, kMostDelay);
}

LockstepPlatform::LockstepPlatform(Platform& behind, NetLink& link, LockstepOptions options)
    : ForwardingPlatform(behind), link_(link), options_(std::move(options)) {
    if (options_.lookWhileQuiet)
        options_.lookWhileQuiet(PollsToNs(kPollsPerNetworkLook), [this](int64_t passed) { return LookWhileQuiet(passed); });
}

LockstepPlatform::~LockstepPlatform() {
    if (options_.lookWhileQuiet) options_.lookWhileQuiet(0, {});
}

// ---- before the game ----------------------------------------------------

bool LockstepPlatform::Connect() {
    if (!(Host() ? ConnectHost() : ConnectGuest())) return false;
    startNs_ = link_.NowNs();
    lastAdaptNs_ = startNs_;
    lastFiguresNs_ = startNs_;
    // Neither stamps a key before the delay: the streams start complete to it.
    streams_[0].complete = streams_[1].complete = delay_;
    if (options_.say) options_.say("");
    return true;
}

// One look at the network while waiting for the other machine: false when
// the player cancelled.
bool LockstepPlatform::LookBeforeTheGame() {
    LookAtTheLink(5);
    Notices();
    if (options_.escCancels) {
        while (BehindKeyWaitingAt(Polls())) {
            if (BehindNextKey() == kEsc) {
                link_.Send(ByeMessage{});
                link_.Close();
                return false;
            }
        }
    }
    return true;
}

void LockstepPlatform::GiveUpAfterTimeout(int64_t startNs) {
    if (options_.connectTimeoutMs > 0 && link_.NowNs() - startNs > options_.connectTimeoutMs * kNsPerMs)
        throw NetDuelOver{NetDuelOver::Why::Gone, "nobody answered in time"};
}

// Before the game a lost greeting or ping is sent again after a second or
// more: only a long silence means the other machine is gone.
bool LockstepPlatform::SilentBeforeTheGame() const {
    return link_.HasPartner() && link_.NowNs() - link_.LastHeardNs() > kSilenceNs;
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
        if (link_.PartnerGone() || SilentBeforeTheGame()) {
            link_.ForgetPartner();
            greeted = false;
            trips.clear();
            pingSentNs = 0;
        }
        GiveUpAfterTimeout(start);
        while (std::optional<NetMessage> m = link_.Next()) {
            if (std::holds_alternative<HelloMessage>(*m)) greeted = true;
            if (std::holds_alternative<ByeMessage>(*m)) {
                link_.ForgetPartner();
                greeted = false;
                trips.clear();
                pingSentNs = 0;
                break;
            }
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
        roundTripMs_ = Median(trips);
        delay_ = InputDelayFor(roundTripMs_, Jitter(trips, roundTripMs_));
        for (double t : trips) trips_.push_back(t);
        startTime_ = static_cast<int64_t>(std::time(nullptr));
        link_.Send(WelcomeMessage{kNetMagic, kNetProtocol, 0, static_cast<uint32_t>(delay_),
                                  static_cast<uint64_t>(startTime_)});
        // The welcome takes half a round trip to arrive: both games start
        // together.
        const int64_t go = link_.NowNs() + static_cast<int64_t>(roundTripMs_ / 2 * kNsPerMs);
        while (link_.NowNs() < go) LookAtTheLink(1);
        return true;
    }
}

// The guest answers the host's pings until the welcome says the game is on.
bool LockstepPlatform::ConnectGuest() {
    const int64_t start = link_.NowNs();
    for (;;) {
        if (!LookBeforeTheGame()) return false;
        if (SilentBeforeTheGame()) throw NetDuelOver{NetDuelOver::Why::Gone, "the other machine has gone silent"};
        if (link_.PartnerGone()) throw NetDuelOver{NetDuelOver::Why::Refused, link_.GoneReason()};
        GiveUpAfterTimeout(start);
        while (std::optional<NetMessage> m = link_.Next()) {
            if (const PingMessage* ping = std::get_if<PingMessage>(&*m); ping != nullptr && !ping->echo)
                link_.Send(PingMessage{ping->sequence, ping->sentNs, true});
            if (std::holds_alternative<ByeMessage>(*m))
                throw NetDuelOver{NetDuelOver::Why::Left, "the other player has left"};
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
    MoveOwnComplete();
    ByeMessage bye;
    int64_t completeTo = 0;
    FillKeys(bye, completeTo);
    link_.Send(bye);
    link_.Close();
}

// ---- the duel's time ---------------------------------------------------------

int64_t LockstepPlatform::LocalTime() const {
    const int64_t t = TimeAt(PresentPoll());
    if (!blocked_) return t;
    return std::max(t, blockedFrom_ + (link_.NowNs() - blockedSinceNs_) / PollsToNs(1));
}

// The host's key goes first where both have one at a stamp; a key is next
// only once the other stream can hold none before it.
std::optional<int> LockstepPlatform::NextStream() const {
    const Stream& host = streams_[0];
    const Stream& guest = streams_[1];
    const bool h = host.read < host.keys.size();
    const bool g = guest.read < guest.keys.size();
    const auto hostStamp = h ? static_cast<int64_t>(host.keys[host.read].poll) : 0;
    const auto guestStamp = g ? static_cast<int64_t>(guest.keys[guest.read].poll) : 0;
    if (Predicting()) {
        // The other player is taken to press nothing more than is known.
        if (h && (!g || hostStamp <= guestStamp)) return 0;
        if (g) return 1;
        return std::nullopt;
    }
    if (h && (g ? hostStamp <= guestStamp : guest.complete >= hostStamp - 1)) return 0;
    if (g && (h ? guestStamp < hostStamp : host.complete >= guestStamp)) return 1;
    return std::nullopt;
}

// ---- this machine's stream -----------------------------------------------------

void LockstepPlatform::MoveOwnComplete() { Own().complete = std::max(Own().complete, LocalTime() + OwnDelay()); }

int64_t LockstepPlatform::OwnDelay() const { return inDuel_ ? std::max<int64_t>(0, delay_ - WindowPolls()) : delay_; }

int64_t LockstepPlatform::NextOwnStamp() const {
    const Stream& own = streams_[options_.seat - 1];
    const int64_t last = own.keys.empty() ? 0 : static_cast<int64_t>(own.keys.back().poll);
    return std::max({last, LocalTime() + 1 + OwnDelay(), own.complete + 1});
}

// While a blocking read waits, the own time runs on with the clock, and a
// key read then goes to that screen: the lead is the one the polls will
// have once it has read.
int64_t LockstepPlatform::OwnKeyLead() const {
    if (blocked_) return 1 + OwnDelay();
    return PollAt(NextOwnStamp()) - Polls();
}

void LockstepPlatform::Stamp(KeyCodes key) {
    Stream& own = Own();
    const int64_t stamp = NextOwnStamp();
    const auto ms = static_cast<uint32_t>((link_.NowNs() - startNs_) / kNsPerMs);
    // Both machines take it a one-way trip from now, if a blocking read waits
    // for it: the duel goes on from there.
    const int64_t oneWay = static_cast<int64_t>(roundTripMs_ / 2 * kPollsPerMs);
    const auto at = static_cast<uint64_t>(std::clamp<int64_t>(LocalTime() + oneWay, 0, stamp));
    for (uint8_t i = 0; i < key.count; ++i) {
        own.keys.push_back({static_cast<uint64_t>(stamp), key.code[i], ms, at});
        pressNs_.push_back(link_.NowNs());
    }
    // Playing ahead, no later key is stamped at or before it: the stream is
    // complete to there, and the other machine knows it with the key (the
    // duel's end, when this key ends it, is agreed without another word).
    // In lockstep the stream stays complete only to the delay, so that keys
    // pressed together keep their poll.
    if (options_.rollbackTicks > 0) own.complete = std::max(own.complete, stamp);
}

// The local player's next key, if one waits, as the key of this machine's
// seat, stamped and sent at once.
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
    Stamp(*own);
    SendKeys(true);
}

// Every key the other machine has not taken, up to a message's worth and
// never half an extended key, and how far that part makes the stream
// complete.
template <typename M>
void LockstepPlatform::FillKeys(M& m, int64_t& completeTo) {
    const Stream& own = Own();
    const size_t from = std::min<size_t>(static_cast<size_t>(taken_), own.keys.size());
    size_t end = std::min(own.keys.size(), from + kMaxKeysPerMessage);
    if (end < own.keys.size() && end > from && own.keys[end - 1].code == kExtendedPrefix) --end;
    m.firstIndex = from;
    m.keys.assign(own.keys.begin() + static_cast<std::ptrdiff_t>(from),
                  own.keys.begin() + static_cast<std::ptrdiff_t>(end));
    // A part of a longer stream is complete only up to the next part.
    completeTo = own.complete;
    if (end < own.keys.size()) completeTo = std::min(completeTo, static_cast<int64_t>(own.keys[end].poll) - 1);
    m.completeTo = static_cast<uint64_t>(std::max<int64_t>(0, completeTo));
}

void LockstepPlatform::SendKeys(bool now) {
    const int64_t ns = link_.NowNs();
    MoveOwnComplete();
    const Stream& own = Own();
    const bool news = sentKeys_ < own.keys.size() || own.complete - sentComplete_ >= kSendEveryPolls - kSendEarlyPolls;
    if (!now && !news && ns - lastSendNs_ < kBeatNs) return;
    KeysMessage m;
    m.sequence = ++sequence_;
    m.at = static_cast<uint64_t>(std::max<int64_t>(0, LocalTime()));
    m.advantage = advantage_;
    m.sentNs = static_cast<uint64_t>(ns);
    if (theirSentNs_ != 0) m.echoNs = theirSentNs_ + static_cast<uint64_t>(ns - theirSentHeardNs_);
    m.taken = Other().keys.size();
    int64_t completeTo = 0;
    FillKeys(m, completeTo);
    link_.Send(m);
    // Out at once, with whatever else waits, not at the next look.
    link_.Flush();
    sentKeys_ = m.firstIndex + m.keys.size();
    sentComplete_ = completeTo;
    lastSendNs_ = ns;
}

// ---- what the other machine says -------------------------------------------

void LockstepPlatform::Notices() {
    for (const std::string& line : link_.TakeNotices()) std::fprintf(stderr, "spaceduel: %s\n", line.c_str());
}

// Keys of the other machine's stream, from its place `firstIndex`: what it
// repeats must be what it said, what is new must follow on (stamps never
// going back, none where the stream was complete, each key its seat's),
// and nothing is taken of a message that does not fit.
bool LockstepPlatform::TakeKeys(uint64_t firstIndex, uint64_t completeTo, const std::vector<StreamKey>& keys) {
    Stream& other = Other();
    const int seat = 3 - options_.seat;
    bool fits = firstIndex <= other.keys.size();
    const int64_t bound = LocalTime() + kMostAhead;
    int64_t previous = other.keys.empty() ? 0 : static_cast<int64_t>(other.keys.back().poll);
    size_t fresh = keys.size();
    for (size_t i = 0; fits && i < keys.size(); ++i) {
        const uint64_t at = firstIndex + i;
        if (at < other.keys.size()) {
            fits = other.keys[at] == keys[i];
            continue;
        }
        fresh = std::min(fresh, i);
        const StreamKey& k = keys[i];
        const auto stamp = static_cast<int64_t>(k.poll);
        fits = stamp >= previous && stamp > other.complete && stamp <= bound;
        previous = stamp;
        KeyCodes key = KeyCodes::Plain(k.code);
        if (k.code == kExtendedPrefix) {
            fits = fits && i + 1 < keys.size() && keys[i + 1].poll == k.poll;
            if (fits) key = KeyCodes::Extended(keys[++i].code);
        }
        if (fits && !BelongsToSeat(seat, key)) {
            std::fprintf(stderr, "spaceduel: dropped a keys message from the other machine with a key not player %d's\n",
                         seat);
            return false;
        }
    }
    if (!fits) {
        std::fprintf(stderr, "spaceduel: dropped a keys message from the other machine that does not fit its stream\n");
        return false;
    }
    for (size_t i = fresh; i < keys.size(); ++i) {
        other.keys.push_back(keys[i]);
        // A key for a poll the duel has played, or is letting pass as quiet
        // (the window paused meanwhile and heard it): it goes back and
        // plays it.
        const auto stamp = static_cast<int64_t>(keys[i].poll);
        if (inDuel_ && stamp <= TimeAt(std::max(Polls(), quietTo_)))
            changedFrom_ = std::min(changedFrom_.value_or(stamp), stamp);
    }
    other.complete = std::max(other.complete, std::min(static_cast<int64_t>(completeTo), bound));
    return true;
}

void LockstepPlatform::HandleKeys(const KeysMessage& m) {
    const int64_t now = link_.NowNs();
    // The loss: sequence numbers never seen, of those up to the last.
    if (theirFirstSequence_ == 0) theirFirstSequence_ = theirLastSequence_ = m.sequence;
    if (m.sequence > theirLastSequence_) {
        const uint64_t shift = m.sequence - theirLastSequence_;
        theirRecent_ = shift >= 64 ? 0 : theirRecent_ << shift;
        theirRecent_ |= 1;
        theirLastSequence_ = m.sequence;
        ++theirMessages_;
    } else if (theirLastSequence_ - m.sequence < 64 && m.sequence >= theirFirstSequence_) {
        const uint64_t bit = uint64_t{1} << (theirLastSequence_ - m.sequence);
        if ((theirRecent_ & bit) == 0) ++theirMessages_;
        theirRecent_ |= bit;
    }
    if (partnerLeft_) return;  // its goodbye carried the end of its stream
    if (m.echoNs != 0 && m.echoNs <= static_cast<uint64_t>(now)) MeasureTrip(now - static_cast<int64_t>(m.echoNs));
    // The newest word on the other machine's time: this machine's lead
    // against it, and the lead it found, traded.
    if (m.sentNs > theirSentNs_) {
        theirSentNs_ = m.sentNs;
        theirSentHeardNs_ = now;
        const int64_t at = static_cast<int64_t>(std::min<uint64_t>(m.at, static_cast<uint64_t>(kAdvantageBound)));
        advantage_ = std::clamp<int64_t>(LocalTime() - at, -kAdvantageBound, kAdvantageBound);
        // Its advantage is a measure once it has heard this machine.
        if (m.echoNs != 0) {
            leads_.push_back((advantage_ - m.advantage) / 2);
            if (leads_.size() > kLeadsKept) leads_.pop_front();
        }
    }
    taken_ = std::max(taken_, std::min<uint64_t>(m.taken, Own().keys.size()));
    TakeKeys(m.firstIndex, m.completeTo, m.keys);
}

void LockstepPlatform::Handle(const NetMessage& m) {
    if (const KeysMessage* keys = std::get_if<KeysMessage>(&m)) {
        HandleKeys(*keys);
    } else if (const DelayMessage* d = std::get_if<DelayMessage>(&m)) {
        // The host's to say; an absurd one is not taken.
        if (Host() || d->inputDelay > kMostDelay) return;
        nextDelay_ = *d;
        ApplyDelaySwitch(LocalTime());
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
    } else if (const ByeMessage* bye = std::get_if<ByeMessage>(&m)) {
        if (partnerLeft_) return;
        TakeKeys(bye->firstIndex, bye->completeTo, bye->keys);
        partnerLeft_ = true;
        // A machine that leaves got no further than this one's stream was
        // complete (and the longest window past that, where the duel plays
        // ahead), and its own stream at most its delay past that: no more
        // is left to play, whatever it said.
        const int64_t ahead = options_.rollbackTicks > 0 ? int64_t{kMostRollbackTicks} * kPollsPerTick : 0;
        const int64_t most =
            Own().complete + ahead + std::max<int64_t>(delay_, nextDelay_ ? nextDelay_->inputDelay : 0) + kPollsPerTick;
        Other().complete = std::min(Other().complete, std::max(most, TimeAt(Polls())));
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

// ---- the delay -----------------------------------------------------------------

void LockstepPlatform::MeasureTrip(int64_t rttNs) {
    roundTripMs_ = static_cast<double>(rttNs) / kNsPerMs;
    trips_.push_back(roundTripMs_);
    if (trips_.size() > kTripsKept) trips_.pop_front();
}

// The host looks at the round trips now and then and, when the delay they
// call for is worth a change, names the time of the duel it changes at:
// far enough ahead for its word to reach the guest first.
void LockstepPlatform::AdaptDelay() {
    const int64_t now = link_.NowNs();
    if (!Host() || nextDelay_ || partnerLeft_ || now - lastAdaptNs_ < kAdaptEveryNs || trips_.size() < kPings) return;
    lastAdaptNs_ = now;
    const std::vector<double> trips(trips_.begin(), trips_.end());
    const double middle = Median(trips);
    const int64_t wanted = InputDelayFor(middle, Jitter(trips, middle));
    if (std::abs(wanted - delay_) < std::max(kLeastDelayChange, delay_ / 8)) return;
    const auto lead = static_cast<int64_t>(middle * kPollsPerMs) + kSwitchLeadNs / PollsToNs(1);
    const DelayMessage change{static_cast<uint64_t>(LocalTime() + delay_ + lead), static_cast<uint32_t>(wanted)};
    link_.Send(change);
    nextDelay_ = change;
}

void LockstepPlatform::ApplyDelaySwitch(int64_t time) {
    if (!nextDelay_ || time < static_cast<int64_t>(nextDelay_->fromPoll)) return;
    delay_ = nextDelay_->inputDelay;
    nextDelay_.reset();
    ++delayChanges_;
}

// ---- keeping in step ----------------------------------------------------------

// This machine's lead over the other, once it is clear and worth a hold.
std::optional<int64_t> LockstepPlatform::LeadToHold() const {
    if (leads_.size() < kLeadsNeeded || link_.NowNs() < noHoldBeforeNs_) return std::nullopt;
    std::vector<int64_t> leads(leads_.begin(), leads_.end());
    std::nth_element(leads.begin(), leads.begin() + static_cast<std::ptrdiff_t>(leads.size() / 2), leads.end());
    const int64_t lead = std::min(leads[leads.size() / 2], kLongestHold);
    if (lead < kHoldAbove) return std::nullopt;
    return lead;
}

// Holds this machine back for its lead over the other, once it is clear.
void LockstepPlatform::HoldIfAhead() {
    holdDue_ = false;
    const std::optional<int64_t> lead = LeadToHold();
    if (!lead) return;
    const int64_t now = link_.NowNs();
    const int64_t until = now + PollsToNs(*lead);
    while (link_.NowNs() < until) {
        LookAtTheLink(1);
        ReadLocal(Polls());
        Pump(false);
    }
    ++holds_;
    heldNs_ += link_.NowNs() - now;
    ForgetLeads();
}

// A hold, or a wait for the other machine, changes the lead itself: it is
// measured afresh once both machines have seen what came of it.
void LockstepPlatform::ForgetLeads() {
    leads_.clear();
    noHoldBeforeNs_ = link_.NowNs() + static_cast<int64_t>(roundTripMs_ * kNsPerMs) + 100 * kNsPerMs;
}

void LockstepPlatform::Pump(bool network) {
    if (network) link_.Service(0);
    while (std::optional<NetMessage> m = link_.Next()) Handle(*m);
    Notices();
    CheckAlive();
    ApplyDelaySwitch(LocalTime());
    AdaptDelay();
    SendKeys(false);
    const int64_t now = link_.NowNs();
    if (options_.figuresChanged && now - lastFiguresNs_ >= 500 * kNsPerMs) {
        lastFiguresNs_ = now;
        options_.figuresChanged();
    }
}

// A look at the network from inside a quiet stretch the platform behind
// lets pass, `passed` of its polls on: what this machine sends is as
// complete as the stretch has come, and the polls' looks go on from there.
// It ends the stretch where the other machine's keys fall in what the
// stretch lets pass, for the duel to go back for them, where the other
// player has left, and where this machine is to hold back for its lead.
bool LockstepPlatform::LookWhileQuiet(int64_t passed) {
    quietAt_ = Polls() + passed;
    try {
        Pump(true);
    } catch (...) {
        quietAt_ = 0;
        throw;
    }
    lastNetworkPoll_ = quietAt_;
    quietAt_ = 0;
    holdDue_ = LeadToHold().has_value();
    return changedFrom_.has_value() || partnerLeft_ || holdDue_;
}

// A silence past the line's usual unevenness is counted down for the
// player, in whole seconds left.
void LockstepPlatform::SayCountdown() {
    const int64_t silence = link_.NowNs() - link_.LastHeardNs();
    const int64_t left = silence < kCountdownAfterNs ? -1 : (kSilenceNs - silence + 999 * kNsPerMs) / (1000 * kNsPerMs);
    if (left == saidCountdown_ || partnerLeft_) return;
    saidCountdown_ = left;
    if (options_.say)
        options_.say(left < 0 ? "" : "waiting for the other machine: " + std::to_string(std::max<int64_t>(left, 0)) + " s");
}

// What came is taken in, and the time passes: the window kept alive (its
// own wait), or up to `sleepMs` in the network where there is no window.
void LockstepPlatform::LookAtTheLink(int sleepMs) {
    if (options_.keepAlive) {
        link_.Service(0);
        options_.keepAlive();
    } else {
        link_.Service(sleepMs);
    }
}

// One short wait for the other machine: the window kept alive, or a sleep
// in the network.
void LockstepPlatform::WaitOnce() {
    if (partnerLeft_) throw NetDuelOver{NetDuelOver::Why::Left, "the other player has left"};
    LookAtTheLink(1);
    ReadLocal(Polls());
    Pump(false);
    SayCountdown();
}

// ---- the game's key reads --------------------------------------------------

bool LockstepPlatform::KeyWaitingAt(int64_t poll) {
    const int64_t t = TimeAt(poll);
    if (replaying_) {
        // Played again from what is known: no time passes, nothing is read
        // or sent, and the effect of the last key is over.
        audible_ = false;
    } else {
        // A new delay counts from its poll on, for the key found there too.
        ApplyDelaySwitch(t);
        ReadLocal(poll);
        // Counted in polls, skipped ones included.
        if (poll - lastNetworkPoll_ >= kPollsPerNetworkLook) {
            lastNetworkPoll_ = poll;
            Pump(true);
        }
    }
    // In the duel only a machine the window ahead of what it knows of the
    // other waits; elsewhere every machine waits for both streams.
    const auto late = [&] {
        if (replaying_) return false;
        if (Predicting()) return Other().complete + WindowPolls() < t;
        return std::min(streams_[0].complete, streams_[1].complete) < t;
    };
    if (late()) {
        const int64_t start = link_.NowNs();
        ++waits_;
        while (late()) WaitOnce();
        waitedNs_ += link_.NowNs() - start;
        ForgetLeads();
        SayCountdown();
    } else if ((poll == lastNetworkPoll_ || holdDue_) && !replaying_) {
        HoldIfAhead();
    }
    if (Predicting() && !replaying_) PassAgreed();
    if (nextHashPoll_ == 0) nextHashPoll_ = kHashEvery;
    if (poll >= nextHashPoll_) {
        Hash(poll);
        nextHashPoll_ = poll + kHashEvery;
    }
    foundByPoll_.reset();
    // Keys came for polls already played: the duel goes back for them
    // before it reads any more.
    if (changedFrom_) return false;
    if (const std::optional<int> s = NextStream()) {
        const Stream& stream = streams_[*s];
        if (static_cast<int64_t>(stream.keys[stream.read].poll) <= t) foundByPoll_ = s;
    }
    return foundByPoll_.has_value();
}

uint8_t LockstepPlatform::NextKey() {
    std::optional<int> s = foundByPoll_;
    const bool byPoll = s.has_value();
    foundByPoll_.reset();
    if (!s) {
        // A blocking screen: every one is a checkpoint, key by key.
        Hash(Polls());
        blocked_ = true;
        blockedSinceNs_ = link_.NowNs();
        blockedFrom_ = TimeAt(Polls());
        try {
            while (!(s = NextStream())) WaitOnce();
        } catch (...) {
            blocked_ = false;
            throw;
        }
        blocked_ = false;
        SayCountdown();
    }
    Stream& stream = streams_[*s];
    const size_t at = stream.read++;
    const StreamKey& key = stream.keys[at];
    // The duel's time goes on from where the key's machine expected both to
    // take it: each is still complete its delay ahead of there.
    if (!byPoll && static_cast<int64_t>(key.at) > TimeAt(Polls())) {
        base_ = static_cast<int64_t>(key.at);
        basePoll_ = Polls();
    }
    if (byPoll && *s == options_.seat - 1 && !replaying_)
        ownKeyDelaysMs_.push_back(static_cast<double>(link_.NowNs() - pressNs_[at]) / kNsPerMs);
    if (*s != options_.seat - 1) {
        // The other player's key played for the first time: in a poll played
        // again, its effect is seen and heard now.
        if (at >= otherPlayed_) {
            if (replaying_) audible_ = true;
            otherKeyDelaysMs_.push_back(static_cast<double>(link_.NowNs() - startNs_) / kNsPerMs - key.ms);
        }
        otherPlayed_ = std::max(otherPlayed_, at + 1);
    }
    lastKeyMs_ = key.ms;
    return key.code;
}

// The polls known to find no key and to pass no checkpoint; their time is
// let pass behind.
int64_t LockstepPlatform::QuietPolls(int64_t most) {
    if (nextHashPoll_ == 0) nextHashPoll_ = kHashEvery;
    audible_ = false;
    if (replaying_) return std::max<int64_t>(0, std::min(QuietBound(most), replayTo_ - Polls() - 1));
    // The stretch ends where the network is looked at next, unless the
    // platform behind looks at it on the way: a window that slept on
    // through it would hear the other machine late, and measure that into
    // the round trip.
    int64_t n = QuietBound(most);
    if (!options_.lookWhileQuiet) n = std::min(n, lastNetworkPoll_ + kPollsPerNetworkLook - 1 - Polls());
    if (n <= 0) return 0;
    quietTo_ = Polls() + n;
    const int64_t counted = BehindQuietPolls(n);
    quietTo_ = 0;
    return std::min(counted, n);
}

// Polls played again are known to be quiet up to the next key: the duel
// may run their ticks together.
int64_t LockstepPlatform::KnownQuietPolls(int64_t most) {
    if (!replaying_) return 0;
    return std::max<int64_t>(0, std::min(QuietBound(most), replayTo_ - Polls()));
}

// Up to `most` of the next polls, as far as they find no key, pass no
// checkpoint and need nothing of the other machine not known yet.
int64_t LockstepPlatform::QuietBound(int64_t most) const {
    const int64_t t = TimeAt(Polls());
    int64_t n = most;
    if (!replaying_) {
        // In the duel the other machine's keys are not waited for, up to
        // the window.
        const int64_t known =
            Predicting() ? Other().complete + WindowPolls() : std::min(streams_[0].complete, streams_[1].complete);
        n = std::min(n, known - t);
    }
    for (const Stream& s : streams_)
        if (s.read < s.keys.size()) n = std::min(n, static_cast<int64_t>(s.keys[s.read].poll) - t - 1);
    return std::min(n, nextHashPoll_ - Polls() - 1);
}

void LockstepPlatform::WaitMs(int ms) {
    if (Silent()) return;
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

NetFigures LockstepPlatform::Figures() const {
    NetFigures f;
    f.roundTripMs = roundTripMs_;
    f.inputDelay = delay_;
    const uint64_t expected = theirFirstSequence_ == 0 ? 0 : theirLastSequence_ - theirFirstSequence_ + 1;
    if (expected > 0)
        f.lossPercent = 100.0 * static_cast<double>(expected - std::min<uint64_t>(expected, theirMessages_)) /
                        static_cast<double>(expected);
    f.waits = waits_;
    f.waitedMs = waitedNs_ / kNsPerMs;
    f.holds = holds_;
    f.heldMs = heldNs_ / kNsPerMs;
    f.delayChanges = delayChanges_;
    f.corrections = corrections_;
    f.correctedPolls = correctedPolls_;
    f.checkpoints = checkpoints_;
    return f;
}

// ---- the duel played ahead -----------------------------------------------

void LockstepPlatform::ToneOn(int hz) {
    if (!Silent()) ForwardingPlatform::ToneOn(hz);
}

void LockstepPlatform::ToneOff() {
    if (!Silent()) ForwardingPlatform::ToneOff();
}

void LockstepPlatform::SetBackdropColour(int c) {
    backdrop_ = c & 15;
    if (!Silent()) ForwardingPlatform::SetBackdropColour(c);
}

DuelRollback* LockstepPlatform::Rollback() { return options_.rollbackTicks > 0 ? this : nullptr; }

int64_t LockstepPlatform::WindowPolls() const { return int64_t{options_.rollbackTicks} * kPollsPerTick; }

// From here on the keys the game reads reach whoever listens only once
// both machines agree on them.
void LockstepPlatform::DuelBegins() {
    inDuel_ = true;
    changedFrom_.reset();
    quietTo_ = 0;
    marks_.clear();
    agreedPoll_ = Polls();
    otherPlayed_ = std::max(otherPlayed_, Other().read);
    listener_ = Listener();
    ListenToKeys(&holding_);
}

void LockstepPlatform::DuelEnds() {
    agreedPoll_ = std::max(agreedPoll_, Polls());
    for (const HeldRead& r : heldReads_) {
        PassMarks(r.poll);
        lastKeyMs_ = r.ms;
        if (listener_ != nullptr) listener_->KeyRead(r.poll, r.code);
    }
    PassMarks(agreedPoll_ + 1);
    for (const HeldHash& h : heldHashes_) SendHash(h.poll, h.keys, h.hash);
    heldReads_.clear();
    heldHashes_.clear();
    marks_.clear();
    inDuel_ = false;
    ListenToKeys(listener_);
    // The own stream goes on at the input delay from where it stands, and
    // the other machine hears so at once.
    SendKeys(true);
}

DuelMark LockstepPlatform::Mark() {
    // As many as the duel keeps states, and as many again.
    const auto most = static_cast<size_t>(2 * (WindowPolls() / kPollsPerTick + 3));
    while (marks_.size() >= most) marks_.pop_front();
    marks_.push_back({Polls(), {streams_[0].read, streams_[1].read}, nextHashPoll_});
    return {Polls(), backdrop_};
}

std::optional<int64_t> LockstepPlatform::ChangedFrom() {
    if (!changedFrom_) return std::nullopt;
    return PollAt(*changedFrom_);
}

void LockstepPlatform::Replay(const DuelMark& from, int64_t to) {
    const auto kept =
        std::find_if(marks_.rbegin(), marks_.rend(), [&](const KeptMark& m) { return m.polls == from.polls; });
    if (kept != marks_.rend()) {
        streams_[0].read = kept->read[0];
        streams_[1].read = kept->read[1];
        nextHashPoll_ = kept->nextHashPoll;
        marks_.erase(kept.base(), marks_.end());
    }
    ReturnToPoll(from.polls);
    backdrop_ = from.backdrop;
    while (!heldReads_.empty() && heldReads_.back().poll > from.polls) heldReads_.pop_back();
    while (!heldHashes_.empty() && heldHashes_.back().poll > from.polls) heldHashes_.pop_back();
    changedFrom_.reset();
    foundByPoll_.reset();
    replaying_ = true;
    audible_ = false;
    replayTo_ = to;
    ++corrections_;
    correctedPolls_ += to - from.polls;
}

void LockstepPlatform::Replayed() {
    replaying_ = false;
    audible_ = false;
    ForwardingPlatform::SetBackdropColour(backdrop_);
    PassAgreed();
}

// The duel's end as played here stands once the other machine's keys up to
// it are known.
void LockstepPlatform::Settle() {
    const int64_t t = TimeAt(Polls());
    if (Other().complete >= t) return;
    const int64_t start = link_.NowNs();
    ++waits_;
    while (Other().complete < t) WaitOnce();
    waitedNs_ += link_.NowNs() - start;
    ForgetLeads();
    SayCountdown();
}

void LockstepPlatform::HoldRead(int64_t poll, uint8_t code) {
    // A poll passed on already is played again as it was.
    if (poll > agreedPoll_) heldReads_.push_back({poll, code, lastKeyMs_});
}

// What the game read and passed up to the last poll both machines agree
// on, and not since changed, goes on to whoever listens and to the
// comparison.
void LockstepPlatform::PassMarks(int64_t polls) {
    for (; !heldMarks_.empty() && heldMarks_.front() <= polls; heldMarks_.pop_front())
        if (listener_ != nullptr) listener_->PollsReached(heldMarks_.front());
}

void LockstepPlatform::PassAgreed() {
    int64_t sure = std::min(Other().complete, Own().complete);
    if (changedFrom_) sure = std::min(sure, *changedFrom_ - 1);
    const int64_t agreed = std::min(PollAt(sure), Polls());
    if (agreed <= agreedPoll_) return;
    agreedPoll_ = agreed;
    while (!heldReads_.empty() && heldReads_.front().poll <= agreed) {
        const HeldRead r = heldReads_.front();
        heldReads_.pop_front();
        PassMarks(r.poll);
        lastKeyMs_ = r.ms;
        if (listener_ != nullptr) listener_->KeyRead(r.poll, r.code);
    }
    PassMarks(agreed + 1);
    while (!heldHashes_.empty() && heldHashes_.front().poll <= agreed) {
        const HeldHash h = heldHashes_.front();
        heldHashes_.pop_front();
        SendHash(h.poll, h.keys, h.hash);
    }
}

// ---- the same run on both machines ---------------------------------------

void LockstepPlatform::Hash(int64_t poll) {
    const uint64_t h = GameStateHash();
    const int64_t keys = static_cast<int64_t>(streams_[0].read + streams_[1].read);
    if (Predicting()) {
        // Compared once both machines agree on the keys up to it.
        if (poll > agreedPoll_) heldHashes_.push_back({poll, keys, h});
        return;
    }
    SendHash(poll, keys, h);
}

void LockstepPlatform::SendHash(int64_t poll, int64_t keys, uint64_t h) {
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
            ++checkpoints_;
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
    SendKeys(false);
    const bool gone = partnerLeft_ || link_.PartnerGone() || link_.NowNs() - link_.LastHeardNs() > kSilenceNs;
    return !resumedThere_ && !gone;
}

}  // namespace spaceduel
