// libFuzzer target: a stranger on the far end of a network duel. The bytes
// are its script: what it sends and when (calls, greetings, pings, keys of
// its stream, lies about its time and what it took, delays, hashes, pauses,
// goodbyes, any bytes at all, or nothing for a while), and what the game's
// own player does meanwhile. A real LockstepPlatform, host or guest as the
// first byte says, plays the game's side over a headless platform on a
// wire in memory, its clock moving a millisecond for every millisecond of
// polls and every wait. The second byte gives the window the duel plays
// ahead by and the ships: with a window, the game's side begins with a real
// duel, played ahead and corrected, and plays another after each blocking
// read.
//
// Nothing may crash. The game's own stream, as the stranger hears it, never
// rewrites a key, never stamps one back or where it said it was complete.
// The game reads only the two streams merged, each key in its stream's
// order, each one a poll finds at its stamp (or at the next poll free of
// the key before), the one stamped first first; in a duel played ahead
// that is the stream it passes on as agreed, and the duel ends as the
// straight run of that stream ends it, state and picture. The duel ends
// one way and says it once: cancelled, refused, stopped on a difference,
// the other player left or gone; and when the script is over and the
// stranger falls silent, it ends within the silence a partner is allowed
// and a few seconds. LOCKSTEP_FUZZ_TELL=1 in the environment says how each
// run ended.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "battle/corrected_duel.h"
#include "battle/duel_step.h"
#include "core/duel_pace.h"
#include "core/game_data.h"
#include "core/game_state.h"
#include "core/key_codes.h"
#include "platform/forwarding_platform.h"
#include "platform/headless/headless_platform.h"
#include "platform/net/lockstep_platform.h"
#include "platform/net/memory_wire.h"
#include "platform/net/net_message.h"
#include "platform/net/state_hash.h"
#include "platform/screen.h"

namespace spaceduel {
namespace {

constexpr int64_t kNsPerMs = 1000000;
constexpr int64_t kPollsPerMs = kDuelPollsPerSecond / 1000;
// The stranger's script is cut after this long; the duel must then be over
// within the other span (a silence is told after 20 s).
constexpr int64_t kScriptMostMs = 6000;
constexpr int64_t kEndMostMs = kPartnerSilenceMs + 4000;
// The honest part of the stranger: the delay it welcomes with, how often it
// says it is alive.
constexpr uint32_t kFairDelay = 40;
constexpr int64_t kFairEveryMs = 10;

// Keys the game's own player may press: both players' keys, the keys of
// both seats, and some that play nobody.
constexpr uint8_t kLocalKeys[] = {'w', 'a', 's', 'd', 'q', 'e', '1', '2', 'k', kEsc, kEnter, kSpace, 17, 'x'};
constexpr uint8_t kExtendedKeys[] = {kScanUp, 75, 77, 80, 71, 73};
// The windows a duel plays ahead by, in ticks: none (lockstep), short ones
// and the game's own.
constexpr int kWindows[] = {0, 1, 2, 4, LockstepOptions::kDefaultRollbackTicks, 12, 16, kMostRollbackTicks};

[[noreturn]] void Fault(const char* what) {
    std::fprintf(stderr, "lockstep fuzz: %s\n", what);
    std::abort();
}

class Script {
public:
    Script(const uint8_t* data, size_t size) : data_(data), left_(size) {}
    bool Over() const { return left_ == 0; }
    uint8_t Byte() {
        if (left_ == 0) return 0;
        --left_;
        return *data_++;
    }
    uint64_t Wide() {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v = v << 8 | Byte();
        return v;
    }

private:
    const uint8_t* data_;
    size_t left_;
};

struct Read {
    int64_t poll;  // the duel's time it was read at
    uint8_t code;
    bool byPoll;       // found by a poll, not taken by a blocking read
    int64_t from = 0;  // the first poll that could have found it: after the key before
    // Whether a key of this stamp is read here: a poll finds it at its stamp,
    // or at the first poll after the key before when that had the same one.
    bool Fits(uint64_t stamp) const {
        return !byPoll || static_cast<int64_t>(stamp) == poll || (static_cast<int64_t>(stamp) < poll && poll == from);
    }
};

// The machine's own platform as the window is to the lockstep, in a duel:
// every millisecond of polls and of an effect's wait is a millisecond of
// the wire's clock, and the stranger's turn.
class PacedByTheClock : public ForwardingPlatform {
public:
    PacedByTheClock(Platform& behind, std::function<void()> tick)
        : ForwardingPlatform(behind), tick_(std::move(tick)) {}
    bool on = false;

    void WaitMs(int ms) override {
        ForwardingPlatform::WaitMs(ms);
        for (int i = 0; on && i < ms; ++i) tick_();
    }

protected:
    bool KeyWaitingAt(int64_t poll) override {
        Pass(1);
        return BehindKeyWaitingAt(poll);
    }
    int64_t QuietPolls(int64_t most) override {
        const int64_t quiet = BehindQuietPolls(most);
        Pass(quiet);
        return quiet;
    }

private:
    void Pass(int64_t polls) {
        if (!on) return;
        for (unpaced_ += polls; unpaced_ >= kPollsPerMs; unpaced_ -= kPollsPerMs) tick_();
    }

    std::function<void()> tick_;
    int64_t unpaced_ = 0;
};

class Duel : private KeyListener {
public:
    Duel(const uint8_t* data, size_t size) : script_(data, size) {
        const uint8_t head = script_.Byte();
        const uint8_t ahead = script_.Byte();
        seat_ = (head & 1) ? 2 : 1;
        constexpr int kDelays[] = {0, 3, 20, 80};
        WireFaults faults;
        faults.delayMs = kDelays[(head >> 1) & 3];
        faults.jitterMs = (head & 8) ? 10 : 0;
        faults.lossPercent = (head & 16) ? 15 : 0;
        faults.duplicatePercent = (head & 32) ? 20 : 0;
        fair_ = (head & 64) != 0;
        wire_ = std::make_unique<MemoryWire>(faults);
        mine_ = seat_ == 1 ? &wire_->Host() : &wire_->Guest();
        theirs_ = seat_ == 1 ? &wire_->Guest() : &wire_->Host();
        LockstepOptions options;
        options.seat = seat_;
        options.escCancels = (head & 128) != 0;
        options.connectTimeoutMs = 3000;
        window_ = kWindows[ahead & 7];
        options.rollbackTicks = window_;
        for (int p = 1; p <= 2; ++p) shipClass_[p] = static_cast<int16>(1 + ((ahead >> (1 + 2 * p)) & 3));
        rightWeapon_ = (ahead & 128) ? WeaponLauncher : WeaponLaser;
        duelNext_ = window_ > 0;
        options.keepAlive = [this] { Tick(); };
        options.say = [](const std::string&) {};
        options.pauseHere = [this] {
            while (side_->WhilePaused()) Tick();
        };
        side_ = std::make_unique<LockstepPlatform>(paced_, *mine_, options);
    }

    void Run() {
        ResetGameData();
        Screen() = IndexedFrame{};
        bool connected = false;
        try {
            connected = side_->Connect();
            if (connected) Play();
        } catch (const NetDuelOver& over) {
            Over(over);
        }
        if (connected && !ended_) Fault("the duel stopped without saying why");
        // What the game's side sent last reaches the stranger.
        for (int i = 0; i < 1000; ++i) {
            wire_->AdvanceMs(1);
            Listen();
        }
        Check();
        if (std::getenv("LOCKSTEP_FUZZ_TELL") != nullptr)
            std::fprintf(stderr,
                         "lockstep fuzz: seat %d, window %d, %s at poll %lld after %lld ms, %zu keys read, %zu sent, "
                         "%d duels ended, %lld corrections\n",
                         seat_, window_, ended_ ? "ended" : "cancelled", static_cast<long long>(side_->Polls()),
                         static_cast<long long>(wire_->NowNs() / kNsPerMs), reads_.size(), heardStream_.size(),
                         duelsEnded_, static_cast<long long>(side_->Figures().corrections));
    }

private:
    // One millisecond passes; the stranger hears what came and acts.
    void Tick() {
        wire_->AdvanceMs(1);
        if (wire_->NowNs() > endByNs_) Fault("the duel never ended after the stranger fell silent");
        Listen();
        if (scriptOver_) return;
        if (wire_->NowNs() > kScriptMostMs * kNsPerMs) EndScript();
        if (fair_ && wire_->NowNs() >= nextFairNs_) {
            nextFairNs_ = wire_->NowNs() + kFairEveryMs * kNsPerMs;
            FairWord();
        }
        while (!scriptOver_ && wire_->NowNs() >= nextActNs_) Act();
    }

    void EndScript() {
        scriptOver_ = true;
        endByNs_ = wire_->NowNs() + kEndMostMs * kNsPerMs;
    }

    // ---- the game's side -------------------------------------------------

    void Play() {
        side_->ListenToKeys(this);
        int64_t nextTickPoll = side_->Polls() + kPollsPerMs;
        while (!ended_) {
            if (duelNext_) {
                duelNext_ = false;
                PlayDuel();
                nextTickPoll = std::max(nextTickPoll, side_->Polls() + 1);
                continue;
            }
            if (leave_) {
                leave_ = false;
                heardLeave_ = !cut_ && mine_->HasPartner() && theirs_->HasPartner();
                side_->Leave();
                ended_ = true;
                return;
            }
            if (blockingRead_) {
                blockingRead_ = false;
                const uint8_t code = side_->WaitKey();  // may move the duel's time on to its stamp
                TakeRead({side_->DuelTime(), code, false});
                nextTickPoll = std::max(nextTickPoll, side_->Polls() + 1);
                // The hangar's last key starts the next duel.
                duelNext_ = window_ > 0;
                continue;
            }
            if (quiet_) side_->SkipQuietPolls(std::max<int64_t>(1, nextTickPoll - side_->Polls()));
            if (side_->KeyWaiting()) {
                const int64_t time = side_->DuelTime();
                const uint8_t code = side_->WaitKey();
                TakeRead({time, code, true});
                // Its second code at once, as the duel reads it.
                if (code == kExtendedPrefix) TakeRead({time, side_->WaitKey(), false});
            }
            while (side_->Polls() >= nextTickPoll) {
                nextTickPoll += kPollsPerMs;
                Tick();
            }
        }
    }

    // Both ships as the hangar leaves them, at their start places.
    void SetUpShips() {
        FillShipClasses();
        for (int p = 1; p <= 2; ++p) {
            const ShipClass& c = game.ShipClasses[shipClass_[p]];
            const BattleStart start = kBattleStart[p];
            game.Players[p].playerFlag = p == 1 ? 1 : 0;
            InitShip(game.Players[p],
                     {.firstColour = int16(p == 1 ? 4 : 2), .secondColour = int16(p == 1 ? 12 : 10),
                      .weaponColour = 7, .maxHull = c.hull.base, .hull = c.hull.base, .rightWeapon = rightWeapon_,
                      .leftWeapon = WeaponNone, .engineSpeed = c.engineSpeed.base,
                      .turningSpeed = c.turningSpeed.base, .acceleration = c.acceleration.base,
                      .breaksSpeed = c.breaksSpeed.base, .x = start.x, .y = start.y, .heading = start.heading,
                      .speed = 0, .shipClass = shipClass_[p], .maxEnergy = c.energy.base, .energy = c.energy.base,
                      .recharge = c.recharge.base, .weaponRange = c.weaponRange.base});
        }
    }

    // A duel played ahead and corrected, the stranger acting at its pace;
    // what the game passes on of it as agreed is checked as it comes, and
    // its end against the straight run of that stream.
    void PlayDuel() {
        SetUpShips();
        const GameState before = game;
        duelStart_ = side_->Polls();
        duelTimeOffset_ = side_->DuelTime() - duelStart_;
        agreed_.clear();
        secondCode_ = false;
        struct InDuel {
            Duel& duel;
            explicit InDuel(Duel& d) : duel(d) { duel.inDuel_ = duel.paced_.on = true; }
            ~InDuel() { duel.inDuel_ = duel.paced_.on = false; }
        } inDuel(*this);
        {
            PlatformInstall install(*side_);
            StartDuel();
            RunCorrectedDuel(*side_, *side_->Rollback());
        }
        ++duelsEnded_;
        const uint64_t corrected = GameStateHash();
        const int64_t polls = side_->Polls() - duelStart_;
        const GameState after = game;
        IndexedFrame picture;
        picture.Swap(Screen());

        game = before;
        Screen() = IndexedFrame{};
        HeadlessPlatform straight(agreed_, polls + 1);
        try {
            PlatformInstall install(straight);
            StartDuel();
            while (!DuelStep(straight)) {
            }
        } catch (const RunStopped&) {
            Fault("the agreed stream does not end the duel where the corrected one ended");
        }
        if (straight.Polls() != polls) Fault("the agreed stream ends the duel at another poll");
        if (GameStateHash() != corrected) Fault("the corrected duel ended otherwise than the agreed stream's");
        game = after;
        Screen().Swap(picture);
    }

    // The keys the game passes on as read: in a duel played ahead, the
    // agreed ones, checked as the poll loop's own reads are.
    void KeyRead(int64_t poll, uint8_t code) override {
        if (!inDuel_) return;
        const bool second = secondCode_;
        secondCode_ = !second && code == kExtendedPrefix;
        agreed_.push_back({poll - duelStart_, code});
        TakeRead({poll + duelTimeOffset_, code, !second});
    }

    void TakeRead(Read read) {
        read.from = reads_.empty() ? 1 : reads_.back().poll + 1;
        reads_.push_back(read);
        CheckReads();
    }

    // Each read is the next key of one of the two streams, the game's own as
    // the stranger heard it or the next the game took of the stranger's
    // (each one the stranger put at that place of its own); where both
    // would do, the one stamped first (the host's where stamps are equal).
    // A read of the game's own key not yet heard waits to be checked.
    void CheckReads() {
        const bool ownFirstOnTies = seat_ == 1;
        const std::vector<StreamKey>& taken = side_->OtherKeys();
        for (; checkedReads_ < reads_.size(); ++checkedReads_) {
            const Read& r = reads_[checkedReads_];
            const bool ownKnown = ownRead_ < heardStream_.size();
            std::optional<uint64_t> own, theirs;
            if (ownKnown && heardStream_[ownRead_].code == r.code && r.Fits(heardStream_[ownRead_].poll))
                own = heardStream_[ownRead_].poll;
            if (theirRead_ < taken.size() && taken[theirRead_].code == r.code && r.Fits(taken[theirRead_].poll)) {
                const StreamKey& k = taken[theirRead_];
                const bool said = theirRead_ < sentAt_.size() &&
                                  std::find(sentAt_[theirRead_].begin(), sentAt_[theirRead_].end(), k) !=
                                      sentAt_[theirRead_].end();
                if (!said) Fault("the game took a key the stranger never put at its place");
                theirs = k.poll;
            }
            if (!own && !theirs) {
                if (!ownKnown) return;
                std::fprintf(stderr, "lockstep fuzz: key %zu, code %d %s time %lld\n", checkedReads_, r.code,
                             r.byPoll ? "found at" : "taken at", static_cast<long long>(r.poll));
                Fault("the game read a key that neither stream puts there");
            }
            const bool takeOwn = own && (!theirs || *own < *theirs || (*own == *theirs && ownFirstOnTies));
            if (takeOwn) {
                ++ownRead_;
            } else {
                ++theirRead_;
            }
        }
    }

    void Over(const NetDuelOver& over) {
        if (ended_) Fault("the duel ended twice");
        ended_ = true;
        if (std::getenv("LOCKSTEP_FUZZ_TELL") != nullptr)
            std::fprintf(stderr, "lockstep fuzz: %s\n", over.message.c_str());
        if (over.message.empty()) Fault("the duel ended without a line for the player");
        if (over.why == NetDuelOver::Why::Refused && seat_ != 2) Fault("the host was refused");
        if (over.why == NetDuelOver::Why::Left && !saidBye_) Fault("the other player left without a goodbye");
    }

    // ---- the stranger ---------------------------------------------------

    void Listen() {
        theirs_->Service(0);
        while (std::optional<NetMessage> m = theirs_->Next()) Heard(*m);
        theirs_->TakeNotices();
    }

    void Heard(const NetMessage& m) {
        lastHeard_ = EncodeMessage(m);
        if (const PingMessage* ping = std::get_if<PingMessage>(&m); ping != nullptr && !ping->echo) {
            lastPing_ = *ping;
            if (fair_ && !scriptOver_) Send(PingMessage{ping->sequence, ping->sentNs, true});
        }
        if (const HashMessage* hash = std::get_if<HashMessage>(&m)) {
            lastHash_ = *hash;
            if (fair_ && !scriptOver_) Send(*hash);  // the same game here
        }
        if (std::holds_alternative<HelloMessage>(m) && fair_ && !scriptOver_ && seat_ == 2)
            Send(WelcomeMessage{kNetMagic, kNetProtocol, 0, kFairDelay, 0});
        if (std::holds_alternative<DivergedMessage>(m) && ++divergedHeard_ > 1) Fault("a difference was told twice");
        if (std::holds_alternative<ByeMessage>(m) && ++byesHeard_ > 1) Fault("a goodbye was said twice");
        if (const KeysMessage* k = std::get_if<KeysMessage>(&m)) {
            heardSentNs_ = k->sentNs;
            heardAt_ = k->at;
            taken_ = std::max(taken_, k->taken);
            HeardKeys(k->firstIndex, k->completeTo, k->keys);
        }
        if (const ByeMessage* bye = std::get_if<ByeMessage>(&m)) HeardKeys(bye->firstIndex, bye->completeTo, bye->keys);
    }

    // The game's own stream, as a keys message or its goodbye carries it:
    // what is said again is what was said, and what is new follows on.
    void HeardKeys(uint64_t firstIndex, uint64_t completeTo, const std::vector<StreamKey>& keys) {
        if (firstIndex > heardStream_.size()) return;  // the stranger said it took more than it had
        for (size_t j = 0; j < keys.size(); ++j) {
            const uint64_t at = firstIndex + j;
            if (at < heardStream_.size()) {
                if (!(heardStream_[at] == keys[j])) Fault("the game's stream said a key again otherwise");
                continue;
            }
            if (static_cast<int64_t>(keys[j].poll) <= heardComplete_) Fault("the game put a key where it was complete");
            if (!heardStream_.empty() && keys[j].poll < heardStream_.back().poll) Fault("the game's stamps went back");
            heardStream_.push_back(keys[j]);
        }
        heardComplete_ = std::max(heardComplete_, static_cast<int64_t>(completeTo));
        CheckReads();
    }

    // What an honest partner says every few milliseconds: where it is, what
    // it took, and that its stream is complete a little ahead.
    void FairWord() {
        sendComplete_ = std::max<int64_t>(sendComplete_, side_->DuelTime() + 2 * kFairDelay);
        Send(Word(static_cast<uint64_t>(std::max<int64_t>(0, side_->DuelTime())), 0, heardStream_.size(), {}));
    }

    // A keys message of the stranger's from where its stream stands.
    KeysMessage Word(uint64_t at, int64_t advantage, uint64_t taken, std::vector<StreamKey> keys) {
        KeysMessage m;
        m.sequence = ++sequence_;
        m.at = at;
        m.advantage = advantage;
        m.sentNs = static_cast<uint64_t>(wire_->NowNs());
        m.echoNs = heardSentNs_;
        m.taken = taken;
        m.firstIndex = sendIndex_;
        m.completeTo = static_cast<uint64_t>(sendComplete_);
        m.keys = std::move(keys);
        return m;
    }

    // Bytes as they are: what they decode to counts as said.
    void SendBytes(std::vector<uint8_t> bytes) {
        if (const std::optional<NetMessage> m = DecodeMessage(bytes)) Said(*m);
        theirs_->SendBytes(std::move(bytes));
    }

    void Send(const NetMessage& m) {
        Said(m);
        theirs_->Send(m);
    }

    // What the stranger tells the game's side: its stream's keys, by their
    // place, and whether it said goodbye.
    void Said(const NetMessage& m) {
        if (!theirs_->HasPartner()) return;
        if (const ByeMessage* bye = std::get_if<ByeMessage>(&m)) {
            saidBye_ = true;
            SaidKeys(bye->firstIndex, bye->keys);
        }
        if (const KeysMessage* k = std::get_if<KeysMessage>(&m)) SaidKeys(k->firstIndex, k->keys);
    }

    void SaidKeys(uint64_t firstIndex, const std::vector<StreamKey>& keys) {
        for (size_t j = 0; j < keys.size(); ++j) {
            const uint64_t at = firstIndex + j;
            if (at < (uint64_t{1} << 20)) {
                if (sentAt_.size() <= at) sentAt_.resize(at + 1);
                sentAt_[at].push_back(keys[j]);
            }
        }
    }

    void Act() {
        if (script_.Over()) {
            EndScript();
            return;
        }
        const uint8_t op = script_.Byte();
        switch (op % 16) {
            case 0:  // silence for a while
                nextActNs_ = wire_->NowNs() + (script_.Byte() + 1) * 2 * kNsPerMs;
                break;
            case 1: {  // any bytes
                std::vector<uint8_t> bytes(script_.Byte() % 48);
                for (uint8_t& b : bytes) b = script_.Byte();
                SendBytes(std::move(bytes));
                break;
            }
            case 2: {  // the last message heard, a byte changed or cut short
                std::vector<uint8_t> bytes = lastHeard_;
                const uint8_t at = script_.Byte(), value = script_.Byte();
                if (!bytes.empty()) {
                    if (value == 0) {
                        bytes.resize(at % bytes.size());
                    } else {
                        bytes[at % bytes.size()] ^= value;
                    }
                }
                SendBytes(std::move(bytes));
                break;
            }
            case 3: {  // a ping: the echo of the last one heard, or a new one
                const uint8_t how = script_.Byte();
                if (lastPing_ && how < 200) {
                    Send(PingMessage{lastPing_->sequence + how % 3, lastPing_->sentNs, true});
                } else {
                    Send(PingMessage{how, script_.Wide(), (how & 1) != 0});
                }
                break;
            }
            case 4: Call(script_.Byte()); break;
            case 5: {  // a welcome, or a new delay from some time of the duel on
                const uint8_t how = script_.Byte();
                if (how >= 240) {
                    const int64_t from = side_->DuelTime() + (how - 240) * 500;
                    Send(DelayMessage{static_cast<uint64_t>(std::max<int64_t>(0, from)),
                                      how == 255 ? static_cast<uint32_t>(script_.Wide()) : (how - 239) * 300u});
                    break;
                }
                const uint32_t delay = how < 128 ? how * 16u : static_cast<uint32_t>(script_.Wide());
                Send(WelcomeMessage{kNetMagic + (how % 7 == 1), static_cast<uint16_t>(kNetProtocol + (how % 7 == 2)), 0,
                                    delay, script_.Wide()});
                break;
            }
            case 6: {  // where it stands and what it took, honest or not
                const uint8_t how = script_.Byte();
                int64_t at = side_->DuelTime() + (how - 100) * 1000;
                if (how >= 200) {
                    const uint64_t extremes[] = {0, uint64_t{INT64_MAX}, uint64_t{INT64_MAX} - 5000, script_.Wide()};
                    at = static_cast<int64_t>(extremes[how % 4] & uint64_t{INT64_MAX});
                }
                const int64_t advantages[] = {0, 1000, -1000, int64_t{1} << 40, -(int64_t{1} << 40), 90000};
                const uint64_t takens[] = {heardStream_.size(), 0, heardStream_.size() + 1, uint64_t{1} << 62};
                Send(Word(static_cast<uint64_t>(std::max<int64_t>(0, at)), advantages[how % 6], takens[(how / 6) % 4],
                          {}));
                break;
            }
            case 7: StreamFromScript(); break;
            case 8: {  // a key of the stranger's player, or of nobody, next in its stream
                const uint8_t how = script_.Byte();
                std::vector<uint8_t> codes;
                if (how & 1) {
                    codes = {how & 2 ? kLocalKeys[(how >> 2) % std::size(kLocalKeys)] : script_.Byte()};
                } else {
                    codes = {kExtendedPrefix,
                             how & 2 ? kExtendedKeys[(how >> 2) % std::size(kExtendedKeys)] : script_.Byte()};
                }
                const int64_t stamp = std::max({sendStamp_, sendComplete_ + 1, side_->DuelTime() + kFairDelay});
                std::vector<StreamKey> keys;
                for (uint8_t c : codes) keys.push_back({static_cast<uint64_t>(stamp), c, 0});
                Send(Word(static_cast<uint64_t>(std::max<int64_t>(0, side_->DuelTime())), 0, heardStream_.size(), keys));
                sendIndex_ += keys.size();
                sendStamp_ = stamp;
                break;
            }
            case 9: {  // a hash: the last one heard, or changed
                const uint8_t how = script_.Byte();
                HashMessage h = lastHash_.value_or(HashMessage{});
                if (how % 4 == 1) ++h.hash;
                if (how % 4 == 2) ++h.keysRead;
                if (how % 4 == 3) h.poll = script_.Wide() & uint64_t{INT64_MAX};
                Send(h);
                break;
            }
            case 10: Send(DivergedMessage{script_.Wide() & uint64_t{INT64_MAX}}); break;
            case 11: Send(PauseMessage{(script_.Byte() & 1) != 0}); break;
            case 12: Send(ByeMessage{}); break;
            case 13: theirs_->Close(); break;
            case 14:
                if (script_.Byte() == 0) {
                    wire_->Cut();
                    cut_ = true;
                }
                break;
            default: Player(script_.Byte()); break;
        }
    }

    // The stranger as a guest calls again: a hello of this game, of another
    // version, or anything at all.
    void Call(uint8_t how) {
        if (seat_ != 1) return;
        if (how < 128) {
            wire_->Call();
            return;
        }
        std::vector<uint8_t> word = EncodeMessage(HelloMessage{kNetMagic, kNetProtocol, how});
        if (how & 1) word.assign(how % 16, how);
        wire_->CallSaying(std::move(word));
    }

    // The stranger sends the next part of its stream: where it stands, or a
    // little off, complete a little further, and a few keys stamped in
    // order, or not.
    void StreamFromScript() {
        const uint8_t shape = script_.Byte();
        const uint8_t step = script_.Byte();
        const int64_t offsets[] = {0, 0, 1, -1};
        const uint64_t first =
            static_cast<uint64_t>(std::max<int64_t>(0, static_cast<int64_t>(sendIndex_) + offsets[shape & 3]));
        const int64_t base = std::max<int64_t>(sendComplete_, side_->DuelTime());
        const int64_t complete =
            step == 255 ? static_cast<int64_t>(script_.Wide() & uint64_t{INT64_MAX}) : base + step * 64;
        int64_t stamp = std::max(sendStamp_, sendComplete_ + 1);
        const int count = (shape >> 2) % 5;
        std::vector<StreamKey> keys;
        for (int j = 0; j < count; ++j) {
            const uint8_t at = script_.Byte();
            stamp = (shape & 0x80) ? std::max<int64_t>(0, stamp - at * 8) : stamp + at * 8;
            const uint8_t code = script_.Byte();
            keys.push_back({static_cast<uint64_t>(stamp), code, 0});
        }
        KeysMessage m = Word(static_cast<uint64_t>(std::max<int64_t>(0, side_->DuelTime())), 0, heardStream_.size(),
                             std::move(keys));
        m.firstIndex = first;
        m.completeTo = static_cast<uint64_t>(std::max<int64_t>(0, complete));
        Send(m);
        if ((shape & 3) < 2 && !(shape & 0x80)) {
            sendIndex_ = m.firstIndex + m.keys.size();
            sendComplete_ = std::min(std::max(sendComplete_, complete), INT64_MAX / 2);  // room for its sums
            sendStamp_ = std::max(sendStamp_, stamp);
        }
    }

    // The game's own player: a key, a blocking screen, a pause, leaving.
    void Player(uint8_t how) {
        switch (how % 6) {
            case 0: local_.PushKeys({kLocalKeys[(how / 6) % std::size(kLocalKeys)]}, side_->Polls()); break;
            case 1:
                local_.PushKeys({kExtendedPrefix, kExtendedKeys[(how / 6) % std::size(kExtendedKeys)]}, side_->Polls());
                break;
            case 2: blockingRead_ = true; break;
            case 3:
                if (!pausedHere_) PauseHere(how / 6 + 1);
                break;
            case 4: leave_ = how >= 120; break;
            default: quiet_ = !quiet_; break;
        }
    }

    void PauseHere(int ms) {
        pausedHere_ = true;
        side_->PauseChanged(true);
        for (int i = 0; i < ms && side_->WhilePaused(); ++i) Tick();
        side_->PauseChanged(false);
        pausedHere_ = false;
    }

    void Check() {
        if (heardLeave_ && byesHeard_ != 1) Fault("the game's side left without one goodbye");
        CheckReads();
    }

    Script script_;
    int seat_ = 1;
    bool fair_ = false;
    HeadlessPlatform local_{{}, int64_t{1} << 50};
    PacedByTheClock paced_{local_, [this] { Tick(); }};
    std::unique_ptr<MemoryWire> wire_;
    MemoryEnd* mine_ = nullptr;
    MemoryEnd* theirs_ = nullptr;
    std::unique_ptr<LockstepPlatform> side_;

    bool scriptOver_ = false;
    int64_t nextActNs_ = 0;
    int64_t nextFairNs_ = 0;
    int64_t endByNs_ = INT64_MAX;

    // What the stranger heard.
    std::vector<uint8_t> lastHeard_;
    std::optional<PingMessage> lastPing_;
    std::optional<HashMessage> lastHash_;
    int divergedHeard_ = 0;
    int byesHeard_ = 0;
    std::vector<StreamKey> heardStream_;  // the game's own stream, by place
    int64_t heardComplete_ = -1;
    uint64_t heardSentNs_ = 0;
    uint64_t heardAt_ = 0;
    uint64_t taken_ = 0;  // of the stranger's stream, what the game said it took
    bool saidBye_ = false;

    // The stranger's own stream: where it stands, and each key it sent at
    // each place.
    uint64_t sequence_ = 0;
    uint64_t sendIndex_ = 0;
    int64_t sendComplete_ = 0;
    int64_t sendStamp_ = 0;
    std::vector<std::vector<StreamKey>> sentAt_;

    // The game's side.
    std::vector<Read> reads_;
    size_t checkedReads_ = 0;
    size_t ownRead_ = 0;    // of the game's own stream, the keys its reads took
    size_t theirRead_ = 0;  // and of the stranger's
    bool blockingRead_ = false;
    bool leave_ = false;
    bool quiet_ = false;
    bool pausedHere_ = false;
    bool ended_ = false;
    bool heardLeave_ = false;  // the game's side left on a whole wire
    bool cut_ = false;

    // The duels played ahead.
    int window_ = 0;  // in ticks
    int16 shipClass_[3] = {};
    int16 rightWeapon_ = WeaponLaser;
    bool duelNext_ = false;
    bool inDuel_ = false;
    bool secondCode_ = false;  // the next key read is an extended key's second code
    int64_t duelStart_ = 0;
    int64_t duelTimeOffset_ = 0;
    std::vector<ScriptedKey> agreed_;  // by the duel's own polls
    int duelsEnded_ = 0;
};

}  // namespace
}  // namespace spaceduel

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    spaceduel::Duel duel(data, size);
    duel.Run();
    return 0;
}
