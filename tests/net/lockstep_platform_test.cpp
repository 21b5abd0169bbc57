#include "platform/net/lockstep_platform.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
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
constexpr int64_t kForever = int64_t{1} << 40;
constexpr int64_t kHashEvery = kDuelPollsPerSecond / 2;

struct Read {
    int64_t poll;
    uint8_t code;
    bool operator==(const Read&) const = default;
};

// One machine of the duel under test, in front of a headless platform that
// gives its player's keys; the test plays the other machine on the far end
// of a wire in memory. The machine under test keeps its window alive once
// a millisecond while it waits, and that is when the other machine hears
// what came and answers it.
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
        side = std::make_unique<LockstepPlatform>(local, *mine, options);
    }

    void OtherMachine() {
        if (meanwhile) meanwhile();
        theirs->Service(0);
        while (std::optional<NetMessage> m = theirs->Next()) {
            heard.push_back({wire->NowNs(), *m});
            if (answer) answer(*m);
        }
    }

    template <typename T>
    std::vector<T> Heard() const {
        std::vector<T> out;
        for (const auto& [ns, m] : heard)
            if (const T* t = std::get_if<T>(&m)) out.push_back(*t);
        return out;
    }

    // The other machine as a host that keeps the stream complete a little
    // ahead of every heartbeat of the guest, with `keys` (stamped in order)
    // sent once they are due.
    void HostThere(uint32_t delay, std::vector<StreamKey> keys = {}) {
        answer = [this, delay, keys = std::move(keys), sent = size_t{0},
                  complete = uint64_t{0}](const NetMessage& m) mutable {
            if (std::holds_alternative<HelloMessage>(m))
                theirs->Send(WelcomeMessage{kNetMagic, kNetProtocol, 0, delay, 0});
            const HeartbeatMessage* beat = std::get_if<HeartbeatMessage>(&m);
            if (beat == nullptr || beat->polls + delay <= complete) return;
            StreamMessage s{sent, beat->polls + delay, {}};
            while (sent < keys.size() && keys[sent].poll <= s.completeTo) s.keys.push_back(keys[sent++]);
            complete = s.completeTo;
            theirs->Send(s);
        };
    }

    // The other machine as a guest that echoes pings and says it keeps up.
    void GuestThere() {
        answer = [this](const NetMessage& m) {
            if (const PingMessage* ping = std::get_if<PingMessage>(&m); ping != nullptr && !ping->echo)
                theirs->Send(PingMessage{ping->sequence, ping->sentNs, true});
            if (std::holds_alternative<HeartbeatMessage>(m) || std::holds_alternative<StreamMessage>(m))
                theirs->Send(HeartbeatMessage{static_cast<uint64_t>(side->Polls())});
        };
    }

    // The duel's polls up to `last`, reading every key a poll finds as the
    // duel reads it (the second code of an extended key at once).
    std::vector<Read> PollTo(int64_t last) {
        std::vector<Read> reads;
        while (side->Polls() < last) {
            if (!side->KeyWaiting()) continue;
            reads.push_back({side->Polls(), side->WaitKey()});
            if (reads.back().code == kExtendedPrefix) reads.push_back({side->Polls(), side->WaitKey()});
        }
        return reads;
    }

    HeadlessPlatform local{{}, kForever};
    LockstepOptions options;
    std::unique_ptr<MemoryWire> wire;
    MemoryEnd* mine = nullptr;
    MemoryEnd* theirs = nullptr;
    std::unique_ptr<LockstepPlatform> side;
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

TEST_F(Lockstep, HostForgetsACallerThatLeavesBeforeTheGameAndMeasuresTheNext) {
    Start(1, {.delayMs = 5});
    GuestThere();
    const auto echo = answer;
    int64_t leftNs = -1;
    answer = [&](const NetMessage& m) {
        echo(m);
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

TEST_F(Lockstep, EscCancelsTheWaitForTheOtherMachine) {
    local.PushKeys({'x', kEsc});
    Start(1);
    EXPECT_FALSE(side->Connect());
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

// ---- the stream ------------------------------------------------------------------

TEST_F(Lockstep, GuestReadsEachKeyAtItsStampAndWaitsAtTheEndOfWhatIsComplete) {
    Start(2, {.delayMs = 10});
    HostThere(2000, {{10, 'a', 0}, {500, kExtendedPrefix, 0}, {500, kScanUp, 0}, {30000, kSpace, 0}});
    ASSERT_TRUE(side->Connect());
    EXPECT_EQ(PollTo(40000), (std::vector<Read>{{10, 'a'}, {500, kExtendedPrefix}, {500, kScanUp}, {30000, kSpace}}));
    // The stream is complete to 2000 polls ahead of the last heartbeat:
    // the guest outran it and waited.
    EXPECT_GT(side->Waits(), 0);
    // A blocking read takes the next key whatever its stamp.
    answer = nullptr;
    theirs->Send(StreamMessage{4, 100000, {{90000, 'q', 0}}});
    EXPECT_EQ(side->WaitKey(), 'q');
    EXPECT_EQ(side->Polls(), 40000);
}

TEST_F(Lockstep, GuestDropsAStreamThatRewritesOrSkipsAnyOfIt) {
    Start(2);
    HostThere(100);
    ASSERT_TRUE(side->Connect());
    answer = nullptr;
    theirs->Send(StreamMessage{0, 1000, {}});
    theirs->Send(StreamMessage{0, 1100, {{900, 'x', 0}}});                   // inside what was complete
    theirs->Send(StreamMessage{1, 1100, {{1050, 'x', 0}}});                  // a gap before it
    theirs->Send(StreamMessage{0, 900, {}});                                 // complete to less than before
    theirs->Send(StreamMessage{0, 2000, {{1500, 'y', 0}, {1400, 'x', 0}}});  // out of order
    theirs->Send(StreamMessage{0, 3000, {{1500, 'y', 0}}});
    EXPECT_EQ(PollTo(3000), (std::vector<Read>{{1500, 'y'}}));
}

TEST_F(Lockstep, GuestSendsItsPlayersKeysAsPlayerTwos) {
    local.PushKeys({kExtendedPrefix, kScanUp}, 100);  // player 1's thrust: the guest plays player 2
    local.PushKeys({'k'}, 200);                       // plays no seat
    local.PushKeys({kEsc}, 300);
    Start(2);
    HostThere(1000);
    ASSERT_TRUE(side->Connect());
    PollTo(400);
    OtherMachine();
    const std::vector<InputMessage> inputs = Heard<InputMessage>();
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0], (InputMessage{1, {'w', 0}}));
    EXPECT_EQ(inputs[1], (InputMessage{1, {kEsc, 0}}));
}

TEST_F(Lockstep, HostStampsEveryKeyAtLeastTheDelayAheadAndPlaysItThen) {
    local.PushKeys({kEnter}, 100);
    Start(1);
    GuestThere();
    ASSERT_TRUE(side->Connect());
    const int64_t d = side->InputDelay();
    PollTo(200);
    theirs->Send(InputMessage{1, {kSpace, 0}});  // player 2's confirm
    theirs->Send(InputMessage{1, {kEnter, 0}});  // player 1's: not the guest's to press
    const std::vector<Read> reads = PollTo(2000 + d);
    OtherMachine();
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0], (Read{100 + d, kEnter}));
    EXPECT_EQ(reads[1].code, kSpace);
    EXPECT_GT(reads[1].poll, 200 + d);
    // The guest gets the same stream.
    std::vector<StreamKey> sent;
    for (const StreamMessage& s : Heard<StreamMessage>()) sent.insert(sent.end(), s.keys.begin(), s.keys.end());
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(static_cast<int64_t>(sent[0].poll), reads[0].poll);
    EXPECT_EQ(static_cast<int64_t>(sent[1].poll), reads[1].poll);
}

TEST_F(Lockstep, HostRunsAheadOfTheGuestsLatestHeartbeatByAtMostTwiceTheDelayAndATick) {
    Start(1);
    GuestThere();
    ASSERT_TRUE(side->Connect());
    const int64_t ahead = 2 * side->InputDelay() + kPollsPerTick;
    PollTo(5000);  // the guest keeping up, and so the stream sent past 5000
    answer = nullptr;
    const int64_t waits = side->Waits();
    theirs->Send(HeartbeatMessage{5000});
    theirs->Send(HeartbeatMessage{10});  // an old one, overtaken
    PollTo(5000 + ahead);
    EXPECT_EQ(side->Waits(), waits);
    // One poll further waits, until the guest is heard of again.
    const int64_t before = wire->NowNs();
    meanwhile = [this, before] {
        if (wire->NowNs() - before == 50 * kNsPerMs) theirs->Send(HeartbeatMessage{5001});
    };
    PollTo(5001 + ahead);
    EXPECT_EQ(side->Waits(), waits + 1);
    EXPECT_GE(wire->NowNs() - before, 50 * kNsPerMs);
    EXPECT_LE(wire->NowNs() - before, 52 * kNsPerMs);
}

TEST_F(Lockstep, HostBelievesAGuestsHeartbeatOnlyAsFarAsTheStreamItSent) {
    Start(1);
    GuestThere();
    ASSERT_TRUE(side->Connect());
    const int64_t ahead = 2 * side->InputDelay() + kPollsPerTick;
    const int64_t sent = side->Polls() + side->InputDelay();
    answer = nullptr;
    theirs->Send(HeartbeatMessage{static_cast<uint64_t>(INT64_MAX)});  // from a guest that cannot be there
    try {
        PollTo(kForever);
        ADD_FAILURE() << "the host ran on with nobody there";
    } catch (const NetDuelOver& over) {
        EXPECT_EQ(over.why, NetDuelOver::Why::Gone);
    }
    // It ran as far past the lie as past an honest guest at the stream's end.
    EXPECT_GE(side->Polls(), sent + ahead);
    EXPECT_LE(side->Polls(), sent + ahead + 64 + side->InputDelay());
}

TEST_F(Lockstep, GuestPlaysAfterAGoodbyeNoFurtherThanALeavingHostCanHaveSent) {
    Start(2);
    HostThere(1000);
    ASSERT_TRUE(side->Connect());
    PollTo(5000);
    answer = nullptr;
    const int64_t most = side->Polls() + 64 + 3 * side->InputDelay() + kPollsPerTick;
    theirs->Send(StreamMessage{0, static_cast<uint64_t>(INT64_MAX), {}});  // complete, it says, for ever
    theirs->Send(ByeMessage{});
    theirs->Send(StreamMessage{0, static_cast<uint64_t>(INT64_MAX), {}});  // and again, after it
    try {
        PollTo(10 * kDuelPollsPerSecond);
        ADD_FAILURE() << "the guest played on alone";
    } catch (const NetDuelOver& over) {
        EXPECT_EQ(over.why, NetDuelOver::Why::Left);
    }
    EXPECT_LE(side->Polls(), most);
}

// Over a line that delays, jitters, loses and repeats, the guest still
// plays every key at its stamp.
TEST_F(Lockstep, StreamArrivesWholeOverABadLine) {
    std::vector<StreamKey> keys;
    std::vector<Read> expected;
    for (uint64_t i = 1; i <= 200; ++i) {
        keys.push_back({i * 450, static_cast<uint8_t>('a' + i % 26), 0});
        expected.push_back({static_cast<int64_t>(i * 450), static_cast<uint8_t>('a' + i % 26)});
    }
    Start(2, {.delayMs = 30, .jitterMs = 20, .lossPercent = 20, .duplicatePercent = 20, .seed = 7});
    HostThere(3000, keys);
    ASSERT_TRUE(side->Connect());
    EXPECT_EQ(PollTo(200 * 450), expected);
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
        const auto host = answer;
        bool replied = false;
        answer = [&](const NetMessage& m) {
            host(m);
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

// ---- the other machine gone -----------------------------------------------------------

TEST_F(Lockstep, SilenceHangingUpAndLeavingEndTheDuel) {
    struct Case {
        const char* what;
        int seat;
        std::function<void(MemoryWire&, NetLink&)> end;
        NetDuelOver::Why why;
        const char* message;
        int64_t leastMs;  // before the player is told
    };
    const Case cases[] = {
        {"the host's cable pulled", 1, [](MemoryWire& w, NetLink&) { w.Cut(); }, NetDuelOver::Why::Gone,
         "the other machine has gone silent", 1500},
        {"the guest's cable pulled", 2, [](MemoryWire& w, NetLink&) { w.Cut(); }, NetDuelOver::Why::Gone,
         "the other machine has gone silent", 1500},
        {"the host hung up", 2, [](MemoryWire&, NetLink& l) { l.Close(); }, NetDuelOver::Why::Gone,
         "the other machine has left", 10},
        {"the host said goodbye", 2, [](MemoryWire&, NetLink& l) { l.Send(ByeMessage{}); }, NetDuelOver::Why::Left,
         "the other player has left the duel", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(c.seat, {.delayMs = 10});
        if (c.seat == 1) {
            GuestThere();
        } else {
            HostThere(1000);
        }
        ASSERT_TRUE(side->Connect());
        PollTo(20000);
        answer = nullptr;
        const int64_t endNs = wire->NowNs();
        c.end(*wire, *theirs);
        try {
            PollTo(side->Polls() + 10 * kDuelPollsPerSecond);
            ADD_FAILURE() << "the duel went on";
        } catch (const NetDuelOver& over) {
            EXPECT_EQ(over.why, c.why);
            EXPECT_EQ(over.message, c.message);
            // The player hears of a silence within 2 seconds.
            EXPECT_GE(wire->NowNs() - endNs, c.leastMs * kNsPerMs);
            EXPECT_LT(wire->NowNs() - endNs, 2000 * kNsPerMs);
        }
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
