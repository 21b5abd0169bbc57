/*
 * Runs two secure links against each other over a wire in memory whose clock moves only when a
 * test moves it. Messages go from a link through its Tap to its end of the wire, and Run brings
 * them up the other side into the heard lists. The tests cover the locking by a shared code,
 * delivery over a bad line, the refusal of callers, packets put on the wire past the sender's
 * link, and a lockstep played on top. Make or Lock has to come first, since the fixture starts
 * with empty pointers.
 */
#include "platform/net/secure_link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "core/key_codes.h"
#include "platform/headless/headless_platform.h"
#include "platform/net/lockstep_platform.h"
#include "platform/net/memory_wire.h"

namespace spaceduel {
namespace {

constexpr const char* kCode = "K7Q-4MZ";

// A machine's end of the wire that keeps a copy of what is sent through
// it, so a test can send a real packet again, or altered.
class Tap : public NetLink {
public:
    explicit Tap(MemoryEnd& end) : end_(end) {}
    void Service(int waitMs) override { end_.Service(waitMs); }
    std::optional<NetMessage> Next() override { return end_.Next(); }
    void Send(const NetMessage& message) override {
        // Copied before it is passed on, so the record also holds what the wire may lose
        // afterwards.
        sent.push_back(message);
        end_.Send(message);
    }
    std::vector<std::string> TakeNotices() override { return end_.TakeNotices(); }
    bool HasPartner() const override { return end_.HasPartner(); }
    bool PartnerGone() const override { return end_.PartnerGone(); }
    const std::string& GoneReason() const override { return end_.GoneReason(); }
    int64_t NowNs() const override { return end_.NowNs(); }
    int64_t LastHeardNs() const override { return end_.LastHeardNs(); }
    void ForgetPartner() override { end_.ForgetPartner(); }
    void Close() override { end_.Close(); }

    // The sealed messages sent, in order.
    std::vector<SealedMessage> Sealed() const {
        std::vector<SealedMessage> out;
        for (const NetMessage& m : sent)
            if (const SealedMessage* s = std::get_if<SealedMessage>(&m)) out.push_back(*s);
        return out;
    }
    std::vector<NetMessage> sent;

private:
    MemoryEnd& end_;
};

// Both machines of a duel on a wire in memory, each behind its secure link.
class Secured : public ::testing::Test {
protected:
    // Built from the wire upwards: a Tap keeps a reference to its end of the wire, and each link
    // is handed its Tap. The members are declared in the same order, so they are destroyed from
    // the links down.
    void Make(const std::string& hostCode, const std::string& guestCode, WireFaults faults = {}) {
        wire = std::make_unique<MemoryWire>(faults);
        hostTap = std::make_unique<Tap>(wire->Host());
        guestTap = std::make_unique<Tap>(wire->Guest());
        host = std::make_unique<SecureLink>(*hostTap, hostCode, true);
        guest = std::make_unique<SecureLink>(*guestTap, guestCode, false);
    }

    // Both machines look at the network once a millisecond and keep what
    // came, with their notices.
    void Run(int ms) {
        for (int i = 0; i < ms; ++i) {
            wire->AdvanceMs(1);
            // The tuples hold pointers, so the copies made here still fill the fixture's own
            // lists. The host has its turn first, so what the guest sends in its turn is met by
            // the host in the next millisecond's pass at the earliest.
            for (auto [link, heard, notices] : {std::tuple{host.get(), &hostHeard, &hostNotices},
                                                std::tuple{guest.get(), &guestHeard, &guestNotices}}) {
                link->Service(0);
                while (std::optional<NetMessage> m = link->Next()) heard->push_back(*m);
                for (std::string& line : link->TakeNotices()) notices->push_back(std::move(line));
            }
        }
    }

    void Lock() {
        Make(kCode, kCode);
        Run(20);
        ASSERT_TRUE(host->Locked() && guest->Locked());
        // The guest's greeting is already in the list by now; dropping it lets a test count only
        // its own messages.
        hostHeard.clear();
    }

    static bool Says(const std::vector<std::string>& lines, const std::string& part) {
        for (const std::string& line : lines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    std::unique_ptr<MemoryWire> wire;
    std::unique_ptr<Tap> hostTap, guestTap;
    std::unique_ptr<SecureLink> host, guest;
    std::vector<NetMessage> hostHeard, guestHeard;
    std::vector<std::string> hostNotices, guestNotices;
};

TEST_F(Secured, TheSameCodeLocksBothAndOnlyThenTheHostHearsTheGreeting) {
    Make(kCode, kCode);
    guest->Send(InputMessage{KeyCodes::Plain('w')});  // before the keys: never sent
    Run(20);
    EXPECT_TRUE(host->Locked());
    EXPECT_TRUE(guest->Locked());
    // One message only: the greeting, which the test never sends itself, and not the key press
    // from before the lock.
    ASSERT_EQ(hostHeard.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<HelloMessage>(hostHeard[0]));
    EXPECT_TRUE(guestHeard.empty());
    // Nothing but the greeting and the keys' exchange goes out in the clear.
    for (const Tap* tap : {hostTap.get(), guestTap.get()})
        for (const NetMessage& m : tap->sent) EXPECT_TRUE(std::holds_alternative<SealedMessage>(m)) << m.index();
    EXPECT_EQ(host->Rejected() + guest->Rejected(), 0);
}

TEST_F(Secured, MessagesArriveWholeAndOnceOverABadLine) {
    // The keys' exchange crosses the same lossy line, hence 400 ms to lock instead of the 20 ms on
    // a good one.
    Make(kCode, kCode, {.delayMs = 20, .jitterMs = 15, .lossPercent = 10, .duplicatePercent = 30, .seed = 5});
    Run(400);
    ASSERT_TRUE(host->Locked() && guest->Locked());
    hostHeard.clear();
    std::vector<NetMessage> sent;
    for (uint64_t i = 0; i < 300; ++i) {
        // Every third message is a hash, so 100 hashes go out among 200 heartbeats, and the number
        // in each tells it from the others.
        const NetMessage m = i % 3 == 0 ? NetMessage{HashMessage{i, i, i * 77}} : NetMessage{HeartbeatMessage{i}};
        guest->Send(m);
        sent.push_back(m);
        Run(1);
    }
    // Time for late and lost messages to come through after the last one is sent.
    Run(1000);
    // The two kinds keep different promises: hashes must all arrive, in the order sent, while
    // heartbeats may be lost or overtake each other but must not arrive twice.
    std::vector<NetMessage> inOrder, sentInOrder;
    std::vector<uint64_t> beats;
    for (const NetMessage& m : hostHeard) {
        if (const HeartbeatMessage* b = std::get_if<HeartbeatMessage>(&m))
            beats.push_back(b->polls);
        else
            inOrder.push_back(m);
    }
    for (const NetMessage& m : sent)
        if (!std::holds_alternative<HeartbeatMessage>(m)) sentInOrder.push_back(m);
    EXPECT_EQ(inOrder, sentInOrder);
    // Sorting puts equal numbers side by side, where adjacent_find sees them.
    std::sort(beats.begin(), beats.end());
    EXPECT_EQ(std::adjacent_find(beats.begin(), beats.end()), beats.end()) << "a heartbeat taken twice";
    // With 10 in 100 lost, about 180 of the 200 should arrive; 150 leaves room for chance.
    EXPECT_GT(beats.size(), 150u);
    // The doubles the line made are dropped, and no line blames a stranger.
    EXPECT_GT(host->Rejected(), 0);
    EXPECT_FALSE(Says(hostNotices, "failed the duel's check"));
}

TEST_F(Secured, AWrongCodeEndsTheJoinWithItsLineAndTheHostWaitsOn) {
    Make(kCode, "ABC-DEF");
    Run(50);
    EXPECT_FALSE(guest->Locked());
    EXPECT_TRUE(guest->PartnerGone());
    EXPECT_NE(guest->GoneReason().find("the code is wrong"), std::string::npos) << guest->GoneReason();
    EXPECT_TRUE(Says(hostNotices, "refused a caller that gave the wrong code"));
    // The greeting is held back too: a caller with the wrong code leaves nothing for the host's
    // game to read.
    EXPECT_TRUE(hostHeard.empty());
    EXPECT_FALSE(host->HasPartner());
    EXPECT_FALSE(host->Locked());
}

TEST_F(Secured, ACallerThatNeverShowsTheCodeIsSentAway) {
    Make(kCode, kCode);
    // The guest's end greets and then says nothing: its secure link is never
    // looked at.
    for (int i = 0; i < 3100; ++i) {
        // Run would serve the guest as well, so the host is stepped alone. The notices are then
        // taken straight from the link, because only Run fills hostNotices.
        wire->AdvanceMs(1);
        host->Service(0);
    }
    EXPECT_TRUE(Says(host->TakeNotices(), "refused a caller that did not show the code in time"));
    EXPECT_FALSE(host->HasPartner());
    EXPECT_EQ(host->Next(), std::nullopt);
}

TEST_F(Secured, ForgedAlteredAndReplayedPacketsAreDroppedAndCounted) {
    Lock();
    host->Send(StreamMessage{0, 100, {{50, 13, 0}}});
    host->Send(HeartbeatMessage{9});
    Run(5);
    ASSERT_EQ(guestHeard.size(), 2u);
    const std::vector<SealedMessage> real = hostTap->Sealed();
    // The last two sealed packets are the stream and the heartbeat, in the order sent; the two
    // asserts confirm that they travel on different lanes.
    const SealedMessage stream = real[real.size() - 2], beat = real.back();
    ASSERT_FALSE(stream.outOfOrder);
    ASSERT_TRUE(beat.outOfOrder);
    SealedMessage altered = stream;
    altered.bytes.back() ^= 1;
    SealedMessage otherLane = stream;
    // Same bytes, only the lane's flag changed: the flag has to be covered by the check as well.
    otherLane.outOfOrder = true;
    SealedMessage renumbered = stream;
    renumbered.bytes[1] += 1;
    SealedMessage strangers = stream;
    // The first nine bytes stay as they were and the rest is overwritten; byte 9, for example,
    // becomes 279 mod 256 = 23.
    for (size_t i = 9; i < strangers.bytes.size(); ++i) strangers.bytes[i] = static_cast<uint8_t>(i * 31);
    // Shaped like a key: a first byte of 1, then kKeyBytes bytes of 9. Once locked, the guest must
    // not take it.
    SealedMessage newKey{false, std::vector<uint8_t>(1 + SecureLink::kKeyBytes, 9)};
    newKey.bytes[0] = 1;
    const std::vector<std::pair<const char*, NetMessage>> forged = {
        {"a stream in the clear", StreamMessage{1, 200, {{150, 32, 0}}}},
        {"a refusal in the clear", RefuseMessage{RefuseReason::Full}},
        {"a goodbye in the clear", ByeMessage{}},
        {"the stream altered", altered},
        {"the stream on the other lane", otherLane},
        {"the stream under the next number", renumbered},
        {"a box of other keys", strangers},
        {"a new key mid-duel", newKey},
        {"the stream again", stream},
    };
    int64_t count = 0;
    for (const auto& [what, m] : forged) {
        // Sent from the host's end of the wire directly, past its secure link, so nothing seals or
        // renumbers it on the way.
        wire->Host().SendBytes(EncodeMessage(m));
        Run(2);
        EXPECT_EQ(guestHeard.size(), 2u) << what << " was taken";
        // Each packet must raise the count by exactly one: 9 after this list, 10 after the
        // heartbeat below.
        EXPECT_EQ(guest->Rejected(), ++count) << what;
    }
    wire->Host().Send(beat);  // the heartbeat again, on its own lane
    Run(2);
    EXPECT_EQ(guest->Rejected(), ++count);
    // Neither the goodbye nor the refusal sent in the clear has ended the duel.
    EXPECT_FALSE(guest->PartnerGone());
    EXPECT_TRUE(Says(guestNotices, "failed the duel's check (3 so far)"));
    // The real host is still heard.
    host->Send(PauseMessage{true});
    Run(2);
    ASSERT_EQ(guestHeard.size(), 3u);
    EXPECT_EQ(guestHeard.back(), NetMessage{PauseMessage{true}});
}

// The lockstep over the secure link as over any: the host connects, plays
// its own and the guest's keys, and the guest hears the stream.
TEST_F(Secured, TheLockstepConnectsAndPlaysThroughIt) {
    Make(kCode, kCode);
    HeadlessPlatform local{{}, int64_t{1} << 40};
    local.PushKeys({kEnter}, 100);
    std::vector<StreamKey> stream;
    LockstepOptions options;
    options.seat = 1;
    // Plays the whole guest by hand, and is the only place where this test's wire clock moves. It
    // echoes pings, but not echoes, which would go back and forth, and answers each stream with a
    // heartbeat naming how far it is complete.
    options.keepAlive = [&] {
        wire->AdvanceMs(1);
        guest->Service(0);
        while (std::optional<NetMessage> m = guest->Next()) {
            if (const PingMessage* ping = std::get_if<PingMessage>(&*m); ping != nullptr && !ping->echo)
                guest->Send(PingMessage{ping->sequence, ping->sentNs, true});
            if (const StreamMessage* s = std::get_if<StreamMessage>(&*m)) {
                stream.insert(stream.end(), s->keys.begin(), s->keys.end());
                guest->Send(HeartbeatMessage{s->completeTo});
            }
        }
    };
    LockstepPlatform side(local, *host, options);
    ASSERT_TRUE(side.Connect());
    std::vector<uint8_t> read;
    bool pressed = false;
    // Nothing here counts polls itself; the loop relies on KeyWaiting and WaitKey to move Polls
    // on.
    while (side.Polls() < 3000) {
        if (!pressed && side.Polls() >= 1000) {
            guest->Send(InputMessage{KeyCodes::Plain(kSpace)});  // after the host's own key
            pressed = true;
        }
        if (side.KeyWaiting()) read.push_back(side.WaitKey());
    }
    // One more round picks up stream messages still on the wire, so the guest's list can be
    // compared with what the host read.
    options.keepAlive();
    EXPECT_EQ(read, (std::vector<uint8_t>{kEnter, kSpace}));
    ASSERT_EQ(stream.size(), 2u);
    EXPECT_EQ(stream[0].code, kEnter);
    EXPECT_EQ(stream[1].code, kSpace);
}

}  // namespace
}  // namespace spaceduel
