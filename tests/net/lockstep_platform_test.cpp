#include "platform/net/lockstep_platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/duel_pace.h"
#include "core/game_state.h"
#include "core/key_codes.h"
#include "platform/headless/headless_platform.h"
#include "platform/net/memory_wire.h"
#include "platform/net/state_hash.h"
#include "platform/screen.h"

namespace spaceduel {
namespace {

constexpr int64_t kNsPerMs = 1000000;
constexpr int64_t kPollsPerMs = kDuelPollsPerSecond / 1000;
constexpr int64_t kForever = int64_t{1} << 40;
constexpr int64_t kHashEvery = kDuelPollsPerSecond / 2;

struct Read {
    int64_t poll;
    uint8_t code;
    bool operator==(const Read&) const = default;
};

// The other machine, played honestly by the test: its time runs with the
// wire's clock but never past what this machine's stream is complete to,
// it stamps its player's keys the delay ahead of it, and every millisecond
// it sends its stream from the first key not taken, with what the time
// sync and the round trip need.
struct Partner {
    bool playing = false;  // its game is on
    bool silent = false;   // it stands still and says nothing (a stopped machine)
    uint32_t delay = 0;
    int64_t time = 0;
    int64_t clockNs = 0;  // the wire's time its own time has been moved to
    std::vector<std::pair<int64_t, KeyCodes>> presses;  // its player's keys, by its time
    std::vector<StreamKey> keys;
    std::vector<StreamKey> heard;  // this machine's stream as it arrived
    int64_t heardComplete = 0;
    uint64_t taken = 0;  // how many of its keys this machine holds
    uint64_t sequence = 0;
    uint64_t lastSentNs = 0;  // this machine's clock, as last heard
    int64_t lastHeardNs = 0;
    int64_t advantage = 0;
    // Keys messages from this machine that it takes for lost.
    std::function<bool(const KeysMessage&)> loses;
};

// One machine of the duel under test, in front of a headless platform that
// gives its player's keys; the test plays the other machine on the far end
// of a wire in memory. The wire's clock moves a millisecond for every 90
// polls (the window's pace) and for every wait, and that is when the other
// machine hears what came and answers it.
class Lockstep : public ::testing::Test {
protected:
    Lockstep() {
        ResetGameData();
        Screen() = IndexedFrame{};
    }

    void Start(int seat, WireFaults faults = {}) {
        wire = std::make_unique<MemoryWire>(faults);
        mine = seat == 1 ? &wire->Host() : &wire->Guest();
        theirs = seat == 1 ? &wire->Guest() : &wire->Host();
        options.seat = seat;
        options.keepAlive = [this] {
            wire->AdvanceMs(1);
            OtherMachine();
        };
        options.say = [this](const std::string& line) { said.push_back(line); };
        side = std::make_unique<LockstepPlatform>(*behind, *mine, options);
        partner = Partner{};
        welcomeDelay = 0;
        heard.clear();
        played.clear();
        answer = nullptr;
        meanwhile = nullptr;
    }

    void OtherMachine() {
        if (meanwhile) meanwhile();
        theirs->Service(0);
        while (std::optional<NetMessage> m = theirs->Next()) {
            heard.push_back({wire->NowNs(), *m});
            Hear(*m);
            if (answer) answer(*m);
        }
        if (partner.playing && !partner.silent) PartnerGoesOn();
    }

    void Hear(const NetMessage& m) {
        if (partner.silent) return;
        if (const PingMessage* ping = std::get_if<PingMessage>(&m); ping != nullptr && !ping->echo)
            theirs->Send(PingMessage{ping->sequence, ping->sentNs, true});
        if (std::holds_alternative<HelloMessage>(m) && welcomeDelay > 0) {
            theirs->Send(WelcomeMessage{kNetMagic, kNetProtocol, 0, welcomeDelay, 0});
            PartnerStarts(welcomeDelay);
        }
        if (const WelcomeMessage* welcome = std::get_if<WelcomeMessage>(&m)) PartnerStarts(welcome->inputDelay);
        const KeysMessage* k = std::get_if<KeysMessage>(&m);
        if (k == nullptr || (partner.loses && partner.loses(*k))) return;
        if (k->firstIndex <= partner.heard.size()) {
            for (size_t i = partner.heard.size() - k->firstIndex; i < k->keys.size(); ++i)
                partner.heard.push_back(k->keys[i]);
            partner.heardComplete = std::max(partner.heardComplete, static_cast<int64_t>(k->completeTo));
        }
        partner.taken = std::max(partner.taken, k->taken);
        if (k->sentNs > partner.lastSentNs) {
            partner.lastSentNs = k->sentNs;
            partner.lastHeardNs = wire->NowNs();
            partner.advantage = partner.time - static_cast<int64_t>(k->at);
        }
    }

    void PartnerStarts(uint32_t delay) {
        partner.playing = true;
        partner.delay = delay;
        partner.heardComplete = delay;
        partner.clockNs = wire->NowNs();
    }

    void PartnerGoesOn() {
        Partner& p = partner;
        const int64_t ms = (wire->NowNs() - p.clockNs) / kNsPerMs;
        if (ms <= 0) return;
        p.clockNs += ms * kNsPerMs;
        p.time = std::min(p.time + ms * kPollsPerMs, std::max(p.time, p.heardComplete));
        while (!p.presses.empty() && p.presses.front().first <= p.time) {
            const KeyCodes key = p.presses.front().second;
            p.presses.erase(p.presses.begin());
            const int64_t last = p.keys.empty() ? 0 : static_cast<int64_t>(p.keys.back().poll);
            const auto stamp = static_cast<uint64_t>(std::max(last, p.time + 1 + p.delay));
            for (uint8_t i = 0; i < key.count; ++i)
                p.keys.push_back({stamp, key.code[i], 0, static_cast<uint64_t>(p.time)});
        }
        KeysMessage m;
        m.sequence = ++p.sequence;
        m.at = static_cast<uint64_t>(p.time);
        m.advantage = p.advantage;
        m.sentNs = static_cast<uint64_t>(wire->NowNs());
        if (p.lastSentNs != 0) m.echoNs = p.lastSentNs + static_cast<uint64_t>(wire->NowNs() - p.lastHeardNs);
        m.taken = p.heard.size();
        m.firstIndex = std::min<uint64_t>(p.taken, p.keys.size());
        m.keys.assign(p.keys.begin() + static_cast<std::ptrdiff_t>(m.firstIndex), p.keys.end());
        m.completeTo = static_cast<uint64_t>(p.time + p.delay);
        theirs->Send(m);
    }

    // This machine in `seat`, connected to an honest partner over `faults`.
    bool ConnectWith(int seat, WireFaults faults) {
        Start(seat, faults);
        if (seat == 2)
            HostThere(static_cast<uint32_t>(
                InputDelayFor(2 * faults.delayMs + faults.jitterMs, static_cast<double>(faults.jitterMs))));
        return side->Connect();
    }

    // The other machine as a host that welcomes with `delay`, or as a guest.
    void HostThere(uint32_t delay) { welcomeDelay = delay; }
    void GuestThere() {}

    template <typename T>
    std::vector<T> Heard() const {
        std::vector<T> out;
        for (const auto& [ns, m] : heard)
            if (const T* t = std::get_if<T>(&m)) out.push_back(*t);
        return out;
    }

    // The duel's polls up to `last` at the window's pace, reading every key
    // a poll finds as the duel reads it (the second code of an extended key
    // at once).
    std::vector<Read> PollTo(int64_t last) {
        std::vector<Read> reads;
        while (side->Polls() < last) {
            if (++paced % kPollsPerMs == 0) {
                wire->AdvanceMs(1);
                OtherMachine();
            }
            if (!side->KeyWaiting()) continue;
            reads.push_back({side->Polls(), side->WaitKey()});
            played.push_back(reads.back());
            if (reads.back().code == kExtendedPrefix) reads.push_back({side->Polls(), side->WaitKey()});
        }
        return reads;
    }

    HeadlessPlatform local{{}, kForever};
    Platform* behind = &local;  // the machine's own platform the lockstep stands in front of
    LockstepOptions options;
    std::unique_ptr<MemoryWire> wire;
    MemoryEnd* mine = nullptr;
    MemoryEnd* theirs = nullptr;
    std::unique_ptr<LockstepPlatform> side;
    Partner partner;
    uint32_t welcomeDelay = 0;
    int64_t paced = 0;
    std::vector<std::string> said;
    std::vector<Read> played;  // every key a poll found, however PollTo ended
    std::vector<std::pair<int64_t, NetMessage>> heard;  // by the other machine, with when
    std::function<void(const NetMessage&)> answer;
    std::function<void()> meanwhile;  // what the other machine does at every look
};

// ---- connecting --------------------------------------------------------------

TEST_F(Lockstep, HostMeasuresTheRoundTripAndStartsWhenTheWelcomeArrives) {
    Start(1, {.delayMs = 20});
    GuestThere();
    ASSERT_TRUE(side->Connect());
    EXPECT_GE(side->RoundTripMs(), 40);
    EXPECT_LE(side->RoundTripMs(), 42);
    EXPECT_EQ(side->InputDelay(), InputDelayFor(side->RoundTripMs()));
    EXPECT_EQ(Heard<PingMessage>().size(), 5u);
    const std::vector<WelcomeMessage> welcome = Heard<WelcomeMessage>();
    ASSERT_EQ(welcome.size(), 1u);
    EXPECT_EQ(welcome[0].inputDelay, side->InputDelay());
    // Both games start together: the guest has the welcome as the host goes.
    const int64_t welcomedNs = [&] {
        for (const auto& [ns, m] : heard)
            if (std::holds_alternative<WelcomeMessage>(m)) return ns;
        return int64_t{0};
    }();
    EXPECT_NEAR(static_cast<double>(welcomedNs), static_cast<double>(wire->NowNs()), 2.0 * kNsPerMs);
}

// A line of 250 ms each way that loses a fifth of everything: the pings
// lost are sent again, and the join goes through with the round trip
// measured, not the time it took.
TEST_F(Lockstep, HostJoinsOverASlowLossyLine) {
    Start(1, {.delayMs = 250, .lossPercent = 20, .seed = 3});
    GuestThere();
    ASSERT_TRUE(side->Connect());
    EXPECT_GE(side->RoundTripMs(), 500);
    EXPECT_LT(side->RoundTripMs(), 520);
    EXPECT_GT(Heard<PingMessage>().size(), 0u);
}

TEST_F(Lockstep, HostForgetsACallerThatLeavesBeforeTheGameAndMeasuresTheNext) {
    Start(1, {.delayMs = 5});
    GuestThere();
    int64_t leftNs = -1;
    answer = [&](const NetMessage&) {
        if (leftNs < 0 && Heard<PingMessage>().size() == 2) {
            theirs->Close();
            leftNs = wire->NowNs();
        }
    };
    meanwhile = [&] {
        if (leftNs >= 0 && wire->NowNs() - leftNs == 50 * kNsPerMs) wire->Call();
    };
    ASSERT_TRUE(side->Connect());
    // Two pings to the first caller, and all five again to the next.
    EXPECT_EQ(Heard<PingMessage>().size(), 7u);
    EXPECT_EQ(Heard<WelcomeMessage>().size(), 1u);
}

TEST_F(Lockstep, GuestTakesTheHostsDelay) {
    Start(2, {.delayMs = 5});
    HostThere(300);
    ASSERT_TRUE(side->Connect());
    EXPECT_EQ(side->InputDelay(), 300);
}

TEST_F(Lockstep, GuestRefusesAWelcomeOfAnotherGameOrAnAbsurdDelay) {
    const WelcomeMessage cases[] = {
        {kNetMagic + 1, kNetProtocol, 0, 300, 0},
        {kNetMagic, kNetProtocol + 1, 0, 300, 0},
        {kNetMagic, kNetProtocol, 0, static_cast<uint32_t>(10 * kDuelPollsPerSecond + 1), 0},
    };
    for (const WelcomeMessage& welcome : cases) {
        Start(2);
        answer = [this, welcome](const NetMessage& m) {
            if (std::holds_alternative<HelloMessage>(m)) theirs->Send(welcome);
        };
        try {
            side->Connect();
            ADD_FAILURE() << "a welcome with delay " << welcome.inputDelay << " was taken";
        } catch (const NetDuelOver& over) {
            EXPECT_EQ(over.why, NetDuelOver::Why::Refused);
        }
    }
}

TEST_F(Lockstep, GuestRefusedByTheHostIsToldWhy) {
    for (RefuseReason reason : {RefuseReason::Version, RefuseReason::Full, RefuseReason::Stranger}) {
        Start(2);
        answer = [this, reason](const NetMessage& m) {
            if (std::holds_alternative<HelloMessage>(m)) theirs->Send(RefuseMessage{reason});
        };
        try {
            side->Connect();
            ADD_FAILURE() << "a refused guest went on";
        } catch (const NetDuelOver& over) {
            EXPECT_EQ(over.why, NetDuelOver::Why::Refused);
            EXPECT_EQ(over.message, RefuseText(reason));
        }
    }
}

TEST_F(Lockstep, HostRefusesACallerOfAnotherVersionAndMeasuresTheNext) {
    Start(1);
    GuestThere();
    theirs->Close();  // the first caller hangs up at once
    std::string told;
    meanwhile = [&] {
        if (wire->NowNs() == 10 * kNsPerMs) wire->CallSaying(EncodeMessage(HelloMessage{kNetMagic, kNetProtocol, 7}));
        if (wire->NowNs() != 30 * kNsPerMs) return;
        told = theirs->PartnerGone() ? theirs->GoneReason() : "";
        wire->Call();
    };
    ASSERT_TRUE(side->Connect());
    EXPECT_EQ(told, RefuseText(RefuseReason::Version));
    EXPECT_GE(wire->NowNs(), 30 * kNsPerMs);
    EXPECT_EQ(Heard<PingMessage>().size(), 5u);
}

TEST_F(Lockstep, EscCancelsTheWaitForTheOtherMachineWithAGoodbye) {
    Start(2, {.delayMs = 5});
    local.PushKeys({'x', kEsc});
    EXPECT_FALSE(side->Connect());
    OtherMachine();
    wire->AdvanceMs(10);
    OtherMachine();
    EXPECT_EQ(Heard<ByeMessage>().size(), 1u);
}

TEST_F(Lockstep, NobodyAnsweringIsGivenUpAfterTheTimeout) {
    options.connectTimeoutMs = 500;
    for (int seat : {1, 2}) {
        Start(seat);
        wire->Cut();
        try {
            side->Connect();
            ADD_FAILURE() << "seat " << seat << " connected to nobody";
        } catch (const NetDuelOver& over) {
            EXPECT_EQ(over.why, NetDuelOver::Why::Gone);
            EXPECT_EQ(over.message, "nobody answered in time");
            EXPECT_GE(wire->NowNs(), 500 * kNsPerMs);
            EXPECT_LE(wire->NowNs(), 510 * kNsPerMs);
        }
    }
}

// ---- the two streams ---------------------------------------------------------------


// Each machine stamps its own player's keys the delay ahead of its own time,
// and both read them there: the host's key and the guest's alike.
TEST_F(Lockstep, EachMachineStampsItsOwnKeysTheDelayAheadAndBothReadThemThere) {
    for (int seat : {1, 2}) {
        SCOPED_TRACE(seat == 1 ? "the host" : "the guest");
        const KeyCodes mineKey = seat == 1 ? KeyCodes::Plain(kEnter) : KeyCodes::Plain(kSpace);
        const KeyCodes theirKey = seat == 1 ? KeyCodes::Plain(kSpace) : KeyCodes::Plain(kEnter);
        local = HeadlessPlatform{{}, kForever};
        local.PushKeys({kEnter}, 1000);  // player 1's confirm: the guest's player plays player 2
        ASSERT_TRUE(ConnectWith(seat, WireFaults{.delayMs = 10}));
        const int64_t d = side->InputDelay();
        partner.presses = {{3000, theirKey}};
        const std::vector<Read> reads = PollTo(20000);
        ASSERT_EQ(reads.size(), 2u);
        EXPECT_EQ(reads[0], (Read{1000 + d, mineKey.code[0]}));
        ASSERT_EQ(partner.keys.size(), 1u);
        EXPECT_EQ(reads[1], (Read{static_cast<int64_t>(partner.keys[0].poll), theirKey.code[0]}));
        EXPECT_GE(reads[1].poll, 3001 + d);
        // The other machine has the same key at the same stamp.
        ASSERT_EQ(partner.heard.size(), 1u);
        EXPECT_EQ(partner.heard[0].poll, static_cast<uint64_t>(1000 + d));
        EXPECT_EQ(partner.heard[0].code, mineKey.code[0]);
        // With the other machine in step, its own key took the delay.
        ASSERT_EQ(side->OwnKeyDelaysMs().size(), 1u);
        EXPECT_NEAR(side->OwnKeyDelaysMs()[0], static_cast<double>(d) / kPollsPerMs, 2.0);
    }
}

// The other machine starts 80 ms late: this one holds back for its lead
// and from then on neither is ahead by more than a hold is worth, so a key
// takes the delay on both.
TEST_F(Lockstep, TheMachineAheadHoldsBackUntilNeitherLeads) {
    for (int seat : {1, 2}) {
        SCOPED_TRACE(seat == 1 ? "the host" : "the guest");
        ASSERT_TRUE(ConnectWith(seat, WireFaults{.delayMs = 15, .jitterMs = 4}));
        partner.clockNs += 80 * kNsPerMs;
        PollTo(3 * kDuelPollsPerSecond);
        EXPECT_GE(side->Figures().holds, 1);
        const int64_t lead = side->Polls() - partner.time;
        EXPECT_LT(lead, 10 * kPollsPerMs) << "ahead by " << lead << " polls";
        EXPECT_GT(lead, -10 * kPollsPerMs) << "behind by " << -lead << " polls";
        // A key now waits for no one.
        const int64_t waits = side->Waits();
        local.PushKeys({'w'}, side->Polls() + 100);
        PollTo(side->Polls() + 10000);
        EXPECT_EQ(side->Waits(), waits);
        ASSERT_FALSE(side->OwnKeyDelaysMs().empty());
        EXPECT_LE(side->OwnKeyDelaysMs().back(), static_cast<double>(side->InputDelay()) / kPollsPerMs + 2);
    }
}

// A window in front of the headless platform: the duel's quiet polls are
// slept through, the line and the other machine going on meanwhile, before
// the lockstep looks at what came.
class SleepingWindow : public HeadlessPlatform {
public:
    explicit SleepingWindow(std::function<void(int64_t)> pass)
        : HeadlessPlatform({}, kForever), pass_(std::move(pass)) {}

protected:
    int64_t QuietPolls(int64_t most) override {
        pass_(most);
        return most;
    }

private:
    std::function<void(int64_t)> pass_;
};

// Each quiet stretch ends where the lockstep looks at the network next, so
// a window hears the other machine as it speaks: the round trip it measures
// is the line's, not the line's and its sleep, and D stays as the line
// called for.
TEST_F(Lockstep, AWindowSleepingThroughQuietPollsHearsTheOtherMachineAtOnce) {
    int64_t owed = 0;
    const auto pass = [&](int64_t polls) {
        for (owed += polls; owed >= kPollsPerMs; owed -= kPollsPerMs) {
            wire->AdvanceMs(1);
            OtherMachine();
        }
    };
    SleepingWindow window(pass);
    behind = &window;
    ASSERT_TRUE(ConnectWith(1, WireFaults{.delayMs = 10}));
    const int64_t d = side->InputDelay();
    int64_t slept = 0;
    while (side->Polls() < 3 * kDuelPollsPerSecond) {
        slept += side->SkipQuietPolls(kForever);
        side->KeyWaiting();
        pass(1);
    }
    EXPECT_GT(slept, 2 * kDuelPollsPerSecond) << "the window slept through too few polls to tell";
    EXPECT_LE(side->RoundTripMs(), 22);
    EXPECT_EQ(side->InputDelay(), d);
    EXPECT_EQ(side->Waits(), 0);
}

// A window that does the lockstep's looks at the network itself, every 4 ms
// through each quiet stretch, letting the whole stretch pass unless a look
// ends it; the wire's clock moves a millisecond for every 90 polls.
class LookingWindow : public HeadlessPlatform {
public:
    explicit LookingWindow(std::function<void()> millisecond)
        : HeadlessPlatform({}, kForever), millisecond_(std::move(millisecond)) {}

    void Hand(int64_t periodNs, std::function<bool(int64_t)> look) {
        periodPolls_ = periodNs / (kNsPerMs / kPollsPerMs);
        look_ = std::move(look);
    }
    bool Looking() const { return static_cast<bool>(look_); }
    int64_t stretches = 0, stretchPolls = 0, looks = 0;

protected:
    int64_t QuietPolls(int64_t most) override {
        ++stretches;
        int64_t passed = 0;
        while (passed < most) {
            const int64_t step = std::min(most - passed, kPollsPerMs);
            passed += step;
            if (owed_ += step; owed_ >= kPollsPerMs) {
                owed_ -= kPollsPerMs;
                millisecond_();
            }
            if (sinceLook_ += step; look_ && sinceLook_ >= periodPolls_) {
                sinceLook_ = 0;
                ++looks;
                if (look_(passed)) break;
            }
        }
        stretchPolls += passed;
        return passed;
    }

private:
    std::function<void()> millisecond_;
    std::function<bool(int64_t)> look_;
    int64_t periodPolls_ = 1;
    int64_t owed_ = 0;
    int64_t sinceLook_ = 0;  // the looks keep their period across the stretches
};

// Looked at from inside the window's quiet stretches, the network is heard
// and told as often as when each look ended a stretch: the stretches run to
// the duel's ticks, the round trip is the line's, the stream's completeness
// goes out every 4 ms, and nobody waits. Playing ahead, a key of the other
// machine heard for a poll the stretch lets pass ends it, and the duel goes
// back for that poll.
TEST_F(Lockstep, AWindowLookingAtTheNetworkThroughItsQuietStretchesHearsAndTellsAsOften) {
    struct Run {
        int64_t stretchPolls, looks, keysMessages, widestGapNs, wireNs;  // the wire's time it took
    };
    const auto run = [&](int ticks, bool looking) {
        LookingWindow window([this] {
            wire->AdvanceMs(1);
            OtherMachine();
        });
        behind = &window;
        options.rollbackTicks = ticks;
        options.lookWhileQuiet = nullptr;
        if (looking)
            options.lookWhileQuiet = [&window](int64_t periodNs, std::function<bool(int64_t)> look) {
                window.Hand(periodNs, std::move(look));
            };
        EXPECT_TRUE(ConnectWith(1, WireFaults{.delayMs = 10}));
        EXPECT_EQ(window.Looking(), looking);
        if (ticks > 0) side->Rollback()->DuelBegins();
        const int64_t d = side->InputDelay();
        const size_t heardBefore = heard.size();
        const int64_t wireFrom = wire->NowNs();
        while (side->Polls() < 3 * kDuelPollsPerSecond) {
            side->SkipQuietPolls(kPollsPerTick);
            side->KeyWaiting();
        }
        EXPECT_LE(side->RoundTripMs(), 22);
        EXPECT_EQ(side->InputDelay(), d);
        EXPECT_EQ(side->Waits(), 0);
        Run r{window.stretchPolls / window.stretches, window.looks, 0, 0, wire->NowNs() - wireFrom};
        int64_t lastNs = heard[heardBefore].first, lastComplete = 0;
        for (size_t i = heardBefore; i < heard.size(); ++i) {
            const KeysMessage* k = std::get_if<KeysMessage>(&heard[i].second);
            if (k == nullptr) continue;
            ++r.keysMessages;
            EXPECT_GE(static_cast<int64_t>(k->completeTo), lastComplete);
            lastComplete = static_cast<int64_t>(k->completeTo);
            r.widestGapNs = std::max(r.widestGapNs, heard[i].first - lastNs);
            lastNs = heard[i].first;
        }
        // Heard 10 ms after it went, a look at most 4 ms before.
        EXPECT_GE(lastComplete, side->DuelTime() + side->OwnKeyLead() - 1 - 14 * kPollsPerMs);

        if (looking && ticks > 0) {
            // Playing ahead: the guest's key for a poll the next stretch
            // would let pass, arriving 10 ms into it.
            partner.playing = false;
            const int64_t stamp = partner.time + partner.delay + 5 * kPollsPerMs;
            KeysMessage m;
            m.sequence = partner.sequence + 1;
            m.completeTo = static_cast<uint64_t>(stamp);
            m.keys = {{static_cast<uint64_t>(stamp), 'w', 0}};
            theirs->Send(m);
            const int64_t from = side->Polls(), time = side->DuelTime();
            const int64_t quiet = side->SkipQuietPolls(10 * kPollsPerTick);
            EXPECT_LE(quiet, 15 * kPollsPerMs);
            EXPECT_EQ(side->Rollback()->ChangedFrom(), stamp - time + from);
            EXPECT_FALSE(side->KeyWaiting());
        }
        side.reset();
        EXPECT_FALSE(window.Looking());
        return r;
    };
    for (const int ticks : {0, LockstepOptions::kDefaultRollbackTicks}) {
        SCOPED_TRACE(ticks == 0 ? "in lockstep" : "played ahead");
        const Run ending = run(ticks, false);
        const Run looking = run(ticks, true);
        EXPECT_LT(ending.stretchPolls, 4 * kPollsPerMs);
        EXPECT_GT(looking.stretchPolls, 2000) << "the stretches ended at the looks";
        // A look every 4 ms of the stretches (the holds take the rest), and
        // each sends.
        EXPECT_GE(looking.looks, looking.wireNs / (4 * kNsPerMs) * 8 / 10);
        EXPECT_GE(looking.keysMessages, looking.looks * 97 / 100);
        EXPECT_LE(looking.widestGapNs, ending.widestGapNs + kNsPerMs);
    }
}

// A blocking screen takes the other machine's key once it knows nothing can
// come before it, and the duel goes on from where that key was pressed:
// each machine is still complete its delay ahead of there, so the duel
// that follows waits for no one.
TEST_F(Lockstep, AfterABlockingReadTheDuelGoesOnFromWhereTheKeyWasPressed) {
    for (int seat : {1, 2}) {
        SCOPED_TRACE(seat == 1 ? "the host" : "the guest");
        ASSERT_TRUE(ConnectWith(seat, WireFaults{.delayMs = 30}));
        PollTo(10000);
        partner.presses = {{partner.time + 40 * kPollsPerMs, KeyCodes::Plain(seat == 1 ? kSpace : kEnter)}};
        const int64_t before = side->DuelTime();
        EXPECT_EQ(side->WaitKey(), seat == 1 ? kSpace : kEnter);
        ASSERT_EQ(partner.keys.size(), 1u);
        EXPECT_EQ(side->DuelTime(), static_cast<int64_t>(partner.keys[0].at));
        EXPECT_GT(side->DuelTime(), before);
        const int64_t waits = side->Waits();
        PollTo(side->Polls() + 20000);
        EXPECT_EQ(side->Waits(), waits);
    }
}

// Playing ahead, the window lets a stretch of quiet polls pass and pauses
// meanwhile, hearing the other machine's key for a poll inside it: the
// duel goes back for that poll, never plays the key after the stretch.
TEST_F(Lockstep, PlayingAheadAKeyHeardDuringAQuietStretchForAPollInsideItIsPlayedThere) {
    std::optional<int64_t> stamp;
    SleepingWindow window([&](int64_t most) {
        if (stamp) return;
        stamp = side->Polls() + most;
        KeysMessage m;
        m.sequence = 1;
        m.completeTo = static_cast<uint64_t>(*stamp);
        m.keys = {{static_cast<uint64_t>(*stamp), 'w', 0}};
        theirs->Send(m);
        wire->AdvanceMs(2);
        side->PauseChanged(true);
        side->WhilePaused();
        side->PauseChanged(false);
    });
    behind = &window;
    options.rollbackTicks = LockstepOptions::kDefaultRollbackTicks;
    ASSERT_TRUE(ConnectWith(1, WireFaults{.delayMs = 1}));
    partner.playing = false;  // the test speaks for the guest
    DuelRollback* duel = side->Rollback();
    ASSERT_NE(duel, nullptr);
    duel->DuelBegins();
    PollTo(10000);  // past where the guest's stream is complete, inside the window
    for (int i = 0; i < 100 && !stamp; ++i) {
        side->SkipQuietPolls(kForever);
        side->KeyWaiting();
    }
    ASSERT_TRUE(stamp.has_value());
    EXPECT_EQ(duel->ChangedFrom(), stamp);
    EXPECT_FALSE(side->KeyWaiting());
}

// Every keys message carries every key the other machine has not taken:
// one lost costs nothing, and once taken a key is sent no more.
TEST_F(Lockstep, EveryKeysMessageCarriesWhatTheOtherMachineHasNotTaken) {
    local.PushKeys({'w'}, 200);
    local.PushKeys({kExtendedPrefix, kScanUp}, 300);  // player 1's thrust: player 2's w
    ASSERT_TRUE(ConnectWith(2, WireFaults{.delayMs = 5}));
    int lost = 0;
    partner.loses = [&](const KeysMessage& m) { return !m.keys.empty() && ++lost <= 6; };
    PollTo(9000);
    std::vector<KeysMessage> sent;
    for (const KeysMessage& m : Heard<KeysMessage>())
        if (m.at >= 300) sent.push_back(m);
    ASSERT_GT(sent.size(), 6u);
    bool wasTaken = false;
    for (const KeysMessage& m : sent) {
        if (m.firstIndex == 2) {
            wasTaken = true;
            EXPECT_TRUE(m.keys.empty());
            continue;
        }
        EXPECT_FALSE(wasTaken) << "a key sent again after it was taken";
        EXPECT_EQ(m.firstIndex, 0u);
        EXPECT_EQ(m.keys.size(), 2u);
    }
    EXPECT_TRUE(wasTaken);
    ASSERT_EQ(partner.heard.size(), 2u);
    EXPECT_EQ(partner.heard[0].code, 'w');
    EXPECT_EQ(partner.heard[1].code, 'w');
}

// Over a line that delays, jitters (and so reorders), loses and doubles
// packets, each machine reads both streams whole, every key at its stamp,
// and the other has this one's stream as it was sent.
TEST_F(Lockstep, BothStreamsArriveWholeOverABadLine) {
    const WireFaults lines[] = {
        {.delayMs = 30, .lossPercent = 20, .seed = 5},
        {.delayMs = 30, .jitterMs = 25, .seed = 6},
        {.delayMs = 10, .duplicatePercent = 50, .seed = 7},
        {.delayMs = 40, .jitterMs = 20, .lossPercent = 20, .duplicatePercent = 20, .seed = 8},
    };
    for (const WireFaults& line : lines) {
        for (int seat : {1, 2}) {
            SCOPED_TRACE("seed " + std::to_string(line.seed) + ", seat " + std::to_string(seat));
            local = HeadlessPlatform{{}, kForever};
            for (int i = 1; i <= 20; ++i) local.PushKeys({seat == 1 ? kEnter : kSpace}, i * 4000);
            ASSERT_TRUE(ConnectWith(seat, line));
            for (int i = 1; i <= 20; ++i)
                partner.presses.push_back({i * 4000 + 1500, KeyCodes::Plain(seat == 1 ? kSpace : kEnter)});
            const std::vector<Read> reads = PollTo(100000);
            std::vector<Read> expected;
            for (const StreamKey& k : partner.keys) expected.push_back({static_cast<int64_t>(k.poll), k.code});
            for (const StreamKey& k : partner.heard) expected.push_back({static_cast<int64_t>(k.poll), k.code});
            std::sort(expected.begin(), expected.end(), [](const Read& a, const Read& b) { return a.poll < b.poll; });
            EXPECT_EQ(partner.keys.size(), 20u);
            EXPECT_EQ(partner.heard.size(), 20u);
            EXPECT_EQ(reads, expected);
        }
    }
}

// Keys of the other machine that do not follow on from its stream as taken
// are dropped whole: none is read.
TEST_F(Lockstep, KeysThatDoNotFitTheOtherStreamAreDropped) {
    Start(2);
    HostThere(100);
    ASSERT_TRUE(side->Connect());
    partner.playing = false;  // the test speaks for the host
    const auto keys = [](uint64_t first, uint64_t complete, std::vector<StreamKey> k) {
        KeysMessage m;
        m.sequence = first + complete;
        m.firstIndex = first;
        m.completeTo = complete;
        m.keys = std::move(k);
        return m;
    };
    theirs->Send(keys(0, 1000, {}));
    theirs->Send(keys(0, 1100, {{900, kEnter, 0}}));   // inside what was complete
    theirs->Send(keys(1, 1100, {{1050, kEnter, 0}}));  // a gap before it
    theirs->Send(keys(0, 1100, {{1050, kSpace, 0}}));  // player 2's key from the host
    theirs->Send(keys(0, 1100, {{1050, kExtendedPrefix, 0}}));  // half an extended key
    theirs->Send(keys(0, 900, {}));                             // complete to less: an old message, harmless
    theirs->Send(keys(0, 2000, {{1500, kEnter, 0}}));
    theirs->Send(keys(0, 2000, {{1400, kEnter, 0}}));  // its first key said otherwise
    theirs->Send(keys(0, 3000, {{1500, kEnter, 0}, {2500, kEnter, 0}}));
    theirs->Send(keys(2, 9000, {}));
    EXPECT_EQ(PollTo(9000), (std::vector<Read>{{1500, kEnter}, {2500, kEnter}}));
}

// Keys pressed together while the duel waits for the other machine are
// stamped at one poll and read at the polls from it, one a poll; the other
// machine's key of that poll comes after them (the host's first), and one
// of the other machine's that is not its player's is refused whole and
// never read.
TEST_F(Lockstep, KeysPressedTogetherKeepTheirPollAndTheOtherMachinesKeyOfItFollows) {
    ASSERT_TRUE(ConnectWith(1, WireFaults{.delayMs = 5}));
    partner.playing = false;  // the test speaks for the guest, complete only to the delay yet
    const auto keys = [](uint64_t sequence, std::vector<StreamKey> k) {
        KeysMessage m;
        m.sequence = sequence;
        m.completeTo = 30000;
        m.keys = std::move(k);
        return m;
    };
    uint64_t stamp = 0;
    meanwhile = [&] {
        if (side->Waits() == 0 || stamp != 0) return;
        stamp = static_cast<uint64_t>(side->Polls() + 1 + side->InputDelay());
        for (int i = 0; i < 3; ++i) local.PushKeys({kExtendedPrefix, i < 2 ? kScanUp : kScanDown}, side->Polls());
        theirs->Send(keys(1, {{stamp, kExtendedPrefix, 0}, {stamp, kScanUp, 0}}));  // player 1's thrust
        theirs->Send(keys(2, {{stamp, 'w', 0}}));                                  // player 2's
    };
    const std::vector<Read> reads = PollTo(20000);
    const auto t = static_cast<int64_t>(stamp);
    EXPECT_EQ(reads, (std::vector<Read>{{t, kExtendedPrefix},
                                        {t, kScanUp},
                                        {t + 1, kExtendedPrefix},
                                        {t + 1, kScanUp},
                                        {t + 2, kExtendedPrefix},
                                        {t + 2, kScanDown},
                                        {t + 3, 'w'}}));
    std::vector<uint64_t> stamps;
    for (const KeysMessage& m : Heard<KeysMessage>())
        for (const StreamKey& k : m.keys) stamps.push_back(k.poll);
    ASSERT_FALSE(stamps.empty());
    EXPECT_EQ(stamps, std::vector<uint64_t>(stamps.size(), stamp));
}

// ---- the delay ----------------------------------------------------------------------

// The line gets slower: the host names a time of the duel for a longer
// delay, far enough ahead for the guest to have the word first, and both
// change there.
TEST_F(Lockstep, HostChangesTheDelayAtATimeOfTheDuelTheGuestReachesAfterItsWord) {
    ASSERT_TRUE(ConnectWith(1, WireFaults{.delayMs = 5}));
    const int64_t before = side->InputDelay();
    PollTo(kDuelPollsPerSecond);
    wire->Change({.delayMs = 100});
    std::vector<std::pair<int64_t, int64_t>> delays;  // poll, delay, as they change
    int64_t guestTimeAtWord = -1;
    answer = [&](const NetMessage& m) {
        if (std::holds_alternative<DelayMessage>(m) && guestTimeAtWord < 0) guestTimeAtWord = partner.time;
    };
    while (side->Polls() < 6 * kDuelPollsPerSecond) {
        PollTo(side->Polls() + 1);
        if (delays.empty() || delays.back().second != side->InputDelay())
            delays.push_back({side->Polls(), side->InputDelay()});
    }
    const std::vector<DelayMessage> words = Heard<DelayMessage>();
    ASSERT_EQ(words.size(), 1u);
    EXPECT_GE(words[0].inputDelay, InputDelayFor(200));
    EXPECT_LE(words[0].inputDelay, InputDelayFor(200, 5));
    ASSERT_EQ(delays.size(), 2u);
    EXPECT_EQ(delays[0].second, before);
    EXPECT_EQ(delays[1], (std::pair<int64_t, int64_t>{static_cast<int64_t>(words[0].fromPoll), words[0].inputDelay}));
    EXPECT_LT(guestTimeAtWord, static_cast<int64_t>(words[0].fromPoll));
    EXPECT_EQ(side->Figures().delayChanges, 1);
}

// The guest changes its delay where the host said, and stamps its keys by
// it from there; a delay no host would ask for is not taken.
TEST_F(Lockstep, GuestChangesItsDelayAtTheHostsWord) {
    ASSERT_TRUE(ConnectWith(2, WireFaults{.delayMs = 5}));
    const int64_t before = side->InputDelay();
    theirs->Send(DelayMessage{static_cast<uint64_t>(10 * kDuelPollsPerSecond + 1), 900000000});
    theirs->Send(DelayMessage{20000, 5000});
    local.PushKeys({'w'}, 19000);
    local.PushKeys({'w'}, 21000);
    PollTo(19999);
    EXPECT_EQ(side->InputDelay(), before);
    PollTo(20001);
    EXPECT_EQ(side->InputDelay(), 5000);
    PollTo(30000);
    ASSERT_EQ(partner.heard.size(), 2u);
    EXPECT_EQ(partner.heard[0].poll, static_cast<uint64_t>(19000 + before));
    EXPECT_EQ(partner.heard[1].poll, 21000u + 5000u);
}

// ---- a line that drops ---------------------------------------------------------------

// Five seconds of silence hold the duel with a count-down, and it goes on
// where it stopped when the other machine is heard again.
TEST_F(Lockstep, ASilenceIsCountedDownAndTheDuelGoesOnWhenTheLineComesBack) {
    for (int seat : {1, 2}) {
        SCOPED_TRACE(seat == 1 ? "the host" : "the guest");
        said.clear();
        ASSERT_TRUE(ConnectWith(seat, WireFaults{.delayMs = 10}));
        PollTo(20000);
        const int64_t from = wire->NowNs();
        partner.silent = true;
        meanwhile = [&] {
            if (wire->NowNs() - from == 5000 * kNsPerMs) partner.silent = false;
        };
        partner.presses = {{partner.time + 1000, KeyCodes::Plain(seat == 1 ? kSpace : kEnter)}};
        const std::vector<Read> reads = PollTo(20000 + 2 * kDuelPollsPerSecond);
        meanwhile = nullptr;
        EXPECT_GE(side->WaitedMs(), 4900);
        EXPECT_EQ(reads.size(), 1u);
        for (const char* line : {"waiting for the other machine: 19 s", "waiting for the other machine: 16 s"})
            EXPECT_NE(std::find(said.begin(), said.end(), line), said.end()) << line;
        EXPECT_EQ(std::find(said.begin(), said.end(), "waiting for the other machine: 14 s"), said.end());
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said.back(), "");
    }
}

TEST_F(Lockstep, SilenceHangingUpAndLeavingEndTheDuel) {
    struct Case {
        const char* what;
        int seat;
        std::function<void()> end;
        NetDuelOver::Why why;
        const char* message;
        int64_t leastMs, mostMs;  // before the player is told
    };
    const Case cases[] = {
        {"the host's cable pulled", 1, [this] { wire->Cut(); }, NetDuelOver::Why::Gone,
         "the other machine has gone silent", 20000, 20100},
        {"the guest stopped", 2, [this] { partner.silent = true; }, NetDuelOver::Why::Gone,
         "the other machine has gone silent", 20000, 20100},
        {"the host hung up", 2, [this] { theirs->Close(); }, NetDuelOver::Why::Gone,
         "the other machine has left", 10, 100},
        {"the host said goodbye", 2,
         [this] {
             partner.playing = false;
             theirs->Send(ByeMessage{0, static_cast<uint64_t>(partner.time + partner.delay), {}});
         },
         NetDuelOver::Why::Left, "the other player has left", 10, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(ConnectWith(c.seat, WireFaults{.delayMs = 10}));
        PollTo(20000);
        const int64_t endNs = wire->NowNs();
        c.end();
        try {
            PollTo(side->Polls() + 30 * kDuelPollsPerSecond);
            ADD_FAILURE() << "the duel went on";
        } catch (const NetDuelOver& over) {
            EXPECT_EQ(over.why, c.why);
            EXPECT_EQ(over.message, c.message);
            EXPECT_GE(wire->NowNs() - endNs, c.leastMs * kNsPerMs);
            EXPECT_LT(wire->NowNs() - endNs, c.mostMs * kNsPerMs);
        }
    }
}

// ---- the goodbye -------------------------------------------------------------------

// A goodbye carries the last keys the other machine had not had taken: they
// are played, up to where the leaving machine's stream was complete, and
// then the duel ends.
TEST_F(Lockstep, TheGoodbyeCarriesTheLastKeysAndTheDuelEndsWhereTheyDo) {
    ASSERT_TRUE(ConnectWith(2, WireFaults{.delayMs = 10}));
    PollTo(20000);
    partner.playing = false;
    const uint64_t first = partner.keys.size();
    const uint64_t end = static_cast<uint64_t>(partner.time + partner.delay) + 20;
    theirs->Send(ByeMessage{first, end, {{end - 10, kEnter, 0}}});
    played.clear();
    try {
        PollTo(side->Polls() + 10 * kDuelPollsPerSecond);
        ADD_FAILURE() << "the duel went on";
    } catch (const NetDuelOver& over) {
        EXPECT_EQ(over.why, NetDuelOver::Why::Left);
        EXPECT_EQ(side->Polls(), static_cast<int64_t>(end));
    }
    EXPECT_EQ(played, (std::vector<Read>{{static_cast<int64_t>(end) - 10, kEnter}}));
}

TEST_F(Lockstep, AfterAGoodbyeNothingIsPlayedFurtherThanTheLeavingMachineCanHaveSent) {
    ASSERT_TRUE(ConnectWith(2, WireFaults{}));
    PollTo(5000);
    partner.playing = false;
    const int64_t most = side->Polls() + 64 + 2 * side->InputDelay() + kPollsPerTick;
    theirs->Send(KeysMessage{1, 0, 0, 1, 0, 0, 0, static_cast<uint64_t>(INT64_MAX / 4), {}});  // complete, it says, for ever
    theirs->Send(ByeMessage{0, static_cast<uint64_t>(INT64_MAX / 4), {}});
    theirs->Send(KeysMessage{2, 0, 0, 2, 0, 0, 0, static_cast<uint64_t>(INT64_MAX / 4), {}});  // and again, after it
    try {
        PollTo(10 * kDuelPollsPerSecond);
        ADD_FAILURE() << "the guest played on alone";
    } catch (const NetDuelOver& over) {
        EXPECT_EQ(over.why, NetDuelOver::Why::Left);
    }
    EXPECT_LE(side->Polls(), most);
}

// Leaving sends the keys the other machine has not taken, reliably, with
// how far the stream is complete.
TEST_F(Lockstep, LeavingSendsWhatTheOtherMachineHasNotTakenWithTheGoodbye) {
    ASSERT_TRUE(ConnectWith(1, WireFaults{.delayMs = 10}));
    partner.loses = [](const KeysMessage&) { return true; };
    local.PushKeys({kEnter}, 1000);
    PollTo(1200);
    side->Leave();
    wire->AdvanceMs(20);
    OtherMachine();
    const std::vector<ByeMessage> byes = Heard<ByeMessage>();
    ASSERT_EQ(byes.size(), 1u);
    EXPECT_EQ(byes[0].firstIndex, 0u);
    ASSERT_EQ(byes[0].keys.size(), 1u);
    EXPECT_EQ(byes[0].keys[0].poll, static_cast<uint64_t>(1000 + side->InputDelay()));
    EXPECT_EQ(byes[0].completeTo, static_cast<uint64_t>(1200 + side->InputDelay()));
}

// ---- pause ---------------------------------------------------------------------------

TEST_F(Lockstep, OtherPlayersPauseHoldsThisMachineUntilTheyGoOn) {
    Start(2, {.delayMs = 10});
    int pauses = 0;
    int64_t resumedNs = 0;
    options.pauseHere = [&] {
        ++pauses;
        while (side->WhilePaused()) options.keepAlive();
        resumedNs = wire->NowNs();
    };
    side = std::make_unique<LockstepPlatform>(local, *mine, options);
    HostThere(1000);
    ASSERT_TRUE(side->Connect());
    theirs->Send(PauseMessage{true});
    const int64_t pausedNs = wire->NowNs();
    meanwhile = [&] {
        if (wire->NowNs() - pausedNs == 200 * kNsPerMs) theirs->Send(PauseMessage{false});
    };
    PollTo(50000);
    EXPECT_EQ(pauses, 1);
    EXPECT_GE(resumedNs - pausedNs, 210 * kNsPerMs);
    EXPECT_LE(resumedNs - pausedNs, 212 * kNsPerMs);
}

TEST_F(Lockstep, PauseHereIsToldToTheOtherMachine) {
    Start(1);
    GuestThere();
    ASSERT_TRUE(side->Connect());
    side->PauseChanged(true);
    side->PauseChanged(false);
    OtherMachine();
    EXPECT_EQ(Heard<PauseMessage>(), (std::vector<PauseMessage>{{true}, {false}}));
}

// ---- the same run on both machines ----------------------------------------------

TEST_F(Lockstep, DifferentHashesAtACheckpointStopTheDuelOnBothMachines) {
    struct Case {
        const char* what;
        std::function<NetMessage(const HashMessage&)> reply;  // the other machine's to the first checkpoint
        bool diverges;
        bool toldBack;
    };
    const Case cases[] = {
        {"the same hash", [](const HashMessage& h) { return h; }, false, false},
        {"another hash",
         [](const HashMessage& h) {
             return HashMessage{h.poll, h.keysRead, h.hash + 1};
         },
         true, true},
        {"another checkpoint",
         [](const HashMessage& h) {
             return HashMessage{h.poll, h.keysRead + 1, h.hash};
         },
         true, true},
        {"a difference found there", [](const HashMessage& h) { return DivergedMessage{h.poll}; }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        heard.clear();
        Start(2);
        HostThere(1000);
        ASSERT_TRUE(side->Connect());
        bool replied = false;
        answer = [&](const NetMessage& m) {
            const HashMessage* h = std::get_if<HashMessage>(&m);
            if (h == nullptr || replied) return;
            EXPECT_EQ(h->poll, static_cast<uint64_t>(kHashEvery));
            EXPECT_EQ(h->hash, GameStateHash());
            theirs->Send(c.reply(*h));
            replied = true;
        };
        try {
            PollTo(kHashEvery + 20000);
            EXPECT_FALSE(c.diverges);
        } catch (const NetDuelOver& over) {
            EXPECT_TRUE(c.diverges);
            EXPECT_EQ(over.why, NetDuelOver::Why::Diverged);
            EXPECT_NE(over.message.find("at poll " + std::to_string(kHashEvery)), std::string::npos) << over.message;
        }
        OtherMachine();
        EXPECT_EQ(Heard<DivergedMessage>().size(), c.toldBack ? 1u : 0u);
    }
}

// ---- the fingerprint --------------------------------------------------------------------

TEST(StateHash, EveryPartOfTheRunAndThePictureCountsInIt) {
    const std::function<void()> changes[] = {
        [] { game.Players[1].exactX = 0.5; }, [] { game.Players[2].modeTimer = 1; },
        [] { game.Purses[2].keptClass = 3; }, [] { game.scratchCounter = 1; },
        [] { game.thousandCounter = 1; },     [] { game.quitFlag = true; },
        [] { game.random.seed = 1; },         [] { Screen().SetPixel(639, 479, 15); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        ResetGameData();
        Screen() = IndexedFrame{};
        const uint64_t before = GameStateHash();
        changes[i]();
        EXPECT_NE(GameStateHash(), before) << "change " << i;
    }
}

}  // namespace
}  // namespace spaceduel
