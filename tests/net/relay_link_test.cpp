/*
 * Drives relay links, the secure links wrapped round them and room watchers against a real
 * RoomTable in memory, on a clock that the tests move by hand. What a link gives its MemoryChannel
 * goes straight into the table, and the answers wait in the addressee's channel until its owner
 * looks. Nothing runs by itself: a test sends, then calls Settle or Look to advance the clock and
 * service whatever is in links, so that list must be changed whenever other links take over. Where
 * the server's answers must be chosen one by one, ScriptedChannel stands in for the table.
 */
#include "platform/net/relay_link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/room_channel_watcher.h"
#include "platform/net/room_stream.h"
#include "platform/net/secure_link.h"
#include "rooms/room_table.h"

namespace spaceduel {
namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kBuild = 7;

class RoomInMemory;

// One page's WebSocket to the server in memory: ordered and whole, as a
// WebSocket is; the server's answers wait until the page looks.
class MemoryChannel : public RoomChannel {
public:
    MemoryChannel(RoomInMemory& room, uint64_t connection) : room_(room), connection_(connection) {}
    void Send(std::span<const uint8_t> message) override;
    std::vector<std::vector<uint8_t>> Take() override {
        std::vector<std::vector<uint8_t>> got(arrived.begin(), arrived.end());
        arrived.clear();
        return got;
    }
    bool Closed() const override { return closed; }
    // A line gone silent: nothing sent reaches the server, nothing comes.
    const std::string& Failure() const override { return failure; }
    void Close() override;
    int64_t NowNs() const override;

    std::deque<std::vector<uint8_t>> arrived;
    bool closed = false;
    // Unlike closed, this leaves Closed() false while messages vanish both ways, so the link has
    // to notice by itself that nobody answers.
    bool silent = false;
    std::string failure;

private:
    // The room owns this channel through channels_, so the reference stays good for as long as the
    // channel lives.
    RoomInMemory& room_;
    uint64_t connection_;
};

// The room server's table behind two WebSocket connections, on the test's clock.
class RoomInMemory {
public:
    RoomInMemory() : table_(directory_, RoomRules{}, [this](const std::string& line) { log.push_back(line); }) {}

    MemoryChannel& Connect() {
        // Numbers start at 1 and are not reused, because channels stay in the map after they
        // close. After a host on 1 and a guest on 2, a line that comes back gets 3. The returned
        // reference survives later calls, as the map holds pointers.
        const uint64_t id = channels_.size() + 1;
        channels_[id] = std::make_unique<MemoryChannel>(*this, id);
        return *channels_[id];
    }
    void Receive(uint64_t connection, std::span<const uint8_t> bytes) {
        std::vector<Outgoing> out;
        table_.Receive(PeerOf(connection), bytes, now, out);
        Deliver(out);
        // Kept for both directions, so a test can look through everything the server was able to
        // see.
        relayedBytes.push_back({bytes.begin(), bytes.end()});
    }
    void Closed(uint64_t connection) {
        std::vector<Outgoing> out;
        table_.Closed(PeerOf(connection), now, out);
        Deliver(out);
    }
    MemoryChannel& ChannelFor(uint64_t connection) { return *channels_.at(connection); }
    uint64_t Channels() const { return channels_.size(); }
    void Advance(std::chrono::milliseconds d) {
        now += d;
        std::vector<Outgoing> out;
        // The table acts on time only here, so a seat running out is noticed on an Advance even
        // when nobody sends anything.
        table_.Tick(now, out);
        Deliver(out);
    }

    // Takes the real time once and then moves through Advance, so a test can let many seconds pass
    // without waiting for them.
    Clock::time_point now = Clock::now();
    std::vector<std::string> log;
    std::vector<std::vector<uint8_t>> relayedBytes;  // everything the server was given

private:
    static Peer PeerOf(uint64_t connection) {
        Peer p;
        p.address.transport = Transport::WebSocket;
        // The loopback address in its IPv4-mapped IPv6 form. The port follows the connection
        // number, so connection 2 comes from port 40002 and a returning line is seen to come from
        // another port than before.
        p.address.ip[10] = p.address.ip[11] = 0xff;
        p.address.ip[12] = 127;
        p.address.ip[15] = 1;
        p.address.port = static_cast<uint16_t>(40000 + connection);
        p.connection = connection;
        return p;
    }
    void Deliver(std::vector<Outgoing>& out) {
        for (Outgoing& o : out) {
            MemoryChannel& c = *channels_.at(o.to.connection);
            // What is meant for a closed or silent line is thrown away rather than kept for later.
            // The tests of dropped lines rest on this: whatever was lost here has to be sent again
            // by the links.
            if (!c.closed && !c.silent) c.arrived.push_back(std::move(o.bytes));
        }
    }

    // Declared before table_, since members are built in this order and the table is constructed
    // with the directory.
    LocalDirectory directory_;
    RoomTable table_;
    std::map<uint64_t, std::unique_ptr<MemoryChannel>> channels_;
};

void MemoryChannel::Send(std::span<const uint8_t> message) {
    if (!closed && !silent) room_.Receive(connection_, message);
}
void MemoryChannel::Close() {
    if (closed) return;
    // Set before the room is told, so that whatever the table sends in answer no longer lands in
    // this channel. The check above makes a second Close do nothing, and the table hears of the
    // end once.
    closed = true;
    failure = "closed";
    room_.Closed(connection_);
}
int64_t MemoryChannel::NowNs() const {
    // Links read the same clock as the table, so their timeouts and the server's run in step.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(room_.now.time_since_epoch()).count();
}

class RelayLinkTest : public ::testing::Test {
public:
    // Both links look, the clock moving on a few milliseconds each time.
    void Settle(int rounds = 5) {
        // Five rounds are 25 ms. An exchange needs several of them, because the links look in
        // turn: what the second one sets off reaches the first only in the next round.
        for (int i = 0; i < rounds; ++i) {
            room.Advance(std::chrono::milliseconds(5));
            for (NetLink* l : links) l->Service(0);
        }
    }
    // A host's room, and a guest of `guestBuild` in it by its code.
    void Meet(uint32_t guestBuild = kBuild) {
        // The order of the two connections matters: in a fresh room the host gets number 1 and the
        // guest 2, and later tests reach for a line by that number.
        host = std::make_unique<RelayLink>(room.Connect(), kBuild);
        guest = std::make_unique<RelayLink>(room.Connect(), guestBuild);
        links = {host.get(), guest.get()};
        host->MakeRoom();
        // The code comes with the server's answer, so the guest cannot join before the host has
        // looked.
        Settle();
        ASSERT_TRUE(host->Code().has_value());
        guest->JoinRoom(*host->Code());
        Settle();
    }
    std::vector<NetMessage> Drain(NetLink& link) {
        std::vector<NetMessage> got;
        while (std::optional<NetMessage> m = link.Next()) got.push_back(*m);
        return got;
    }

    // A host's room whose other seat is the test's own, speaking the room's
    // messages itself; its token comes back in `token`.
    MemoryChannel& HostAndStranger(RoomToken& token) {
        host = std::make_unique<RelayLink>(room.Connect(), kBuild);
        links = {host.get()};
        host->MakeRoom();
        Settle();
        // The stranger is a bare channel and not in links. Its answers pile up until the test
        // calls Take.
        MemoryChannel& stranger = room.Connect();
        stranger.Send(EncodeRoomMessage(JoinRoomRequest{*host->Code()}));
        Settle();
        for (const std::vector<uint8_t>& bytes : stranger.Take()) {
            const std::optional<RoomMessage> m = DecodeRoomMessage(bytes);
            // Other answers may lie beside this one. If no JoinedReply came, token keeps the
            // caller's value.
            if (m && std::holds_alternative<JoinedReply>(*m)) token = std::get<JoinedReply>(*m).token;
        }
        return stranger;
    }

    // The guest's line drops, and comes back on a new connection with its seat.
    void GuestComesBack() {
        ASSERT_TRUE(guest->Dropped());
        guest->Resume(room.Connect());
        // Checked without a Settle in between: the link stops counting as dropped once it has a
        // new channel, before the server has answered.
        EXPECT_FALSE(guest->Dropped());
    }

    // Declared before the links so that it is destroyed after them, as they use channels that the
    // room owns.
    RoomInMemory room;
    std::unique_ptr<RelayLink> host, guest;
    // Not owned. Holds host and guest themselves or the secure links round them, which live on a
    // test's stack.
    std::vector<NetLink*> links;
};

std::vector<NetMessage> Pings(uint32_t from, uint32_t count) {
    std::vector<NetMessage> pings;
    // Each ping differs from the others, so a lost, doubled or misplaced one shows when lists are
    // compared: Pings(3, 2) holds the numbers 3 and 4 with the values 9 and 12.
    for (uint32_t i = from; i < from + count; ++i) pings.push_back(PingMessage{i, i * 3, false});
    return pings;
}

TEST_F(RelayLinkTest, AGuestOfTheSameGameIsTheHostsPartnerAndBothLanesArriveInOrder) {
    Meet();
    ASSERT_TRUE(host->Seated() && guest->Seated() && host->Met() && guest->Met());
    ASSERT_TRUE(host->HasPartner());
    ASSERT_TRUE(guest->HasPartner());
    // The guest's hello is handed to the host as a message and has to be read off before the lists
    // are compared below. The guest has nothing of the kind waiting.
    ASSERT_EQ(Drain(*host), (std::vector<NetMessage>{HelloMessage{kNetMagic, kNetProtocol, kBuild}}));

    // Keys (a lane that may elsewhere be lost) between game messages, and a
    // keys message longer than one relay piece.
    KeysMessage full;
    for (size_t i = 0; i < kMaxKeysPerMessage; ++i) full.keys.push_back({i + 1, 0x48, static_cast<uint32_t>(i), i});
    // Guards the premise: were this message to fit in one piece, the test would pass without any
    // splitting.
    ASSERT_GT(EncodeMessage(full).size(), RelayLink::kPieceBytes);
    const std::vector<NetMessage> sent = {PingMessage{1, 99, false}, DelayMessage{9000, 40}, full, PauseMessage{true},
                                          KeysMessage{}, ByeMessage{}};
    // Both sides send before either looks, so the two streams cross on the way.
    for (const NetMessage& m : sent) host->Send(m);
    for (const NetMessage& m : sent) guest->Send(m);
    Settle();
    EXPECT_EQ(Drain(*guest), sent);
    EXPECT_EQ(Drain(*host), sent);
    EXPECT_EQ(host->TakeNotices(), std::vector<std::string>{});
    EXPECT_EQ(guest->TakeNotices(), std::vector<std::string>{});
}

TEST_F(RelayLinkTest, AGuestOfAnotherVersionIsRefusedAndTold) {
    Meet(kBuild + 1);
    EXPECT_FALSE(host->HasPartner());
    // The refused guest learns of it as a partner gone, with a reason, while the host just goes on
    // without one.
    EXPECT_TRUE(guest->PartnerGone());
    EXPECT_EQ(guest->GoneReason(), RefuseText(RefuseReason::Version));
    EXPECT_EQ(host->TakeNotices(), std::vector<std::string>{"refused a caller running another version of spaceduel"});
}

TEST_F(RelayLinkTest, WhatCannotReachAPartnerIsLostWithItsReason) {
    struct Case {
        const char* name;
        std::function<void(RelayLinkTest&)> make;
        std::string reason;
    };
    // Each case builds only the guest and leaves it alone in links. The first fails on the
    // server's answer, the second on the connection itself.
    const std::vector<Case> cases = {
        {"a code no room has",
         [](RelayLinkTest& t) {
             t.guest = std::make_unique<RelayLink>(t.room.Connect(), kBuild);
             t.links = {t.guest.get()};
             t.guest->JoinRoom(*ParseRoomCode("ABCDEF"));
         },
         "the room server refused: no such room"},
        {"the server's connection closing",
         [](RelayLinkTest& t) {
             MemoryChannel& c = t.room.Connect();
             t.guest = std::make_unique<RelayLink>(c, kBuild);
             t.links = {t.guest.get()};
             t.guest->MakeRoom();
             t.Settle();
             // Set by hand instead of through Close, so that the link finds the failure text given
             // here. The table is not told.
             c.closed = true;
             c.failure = "the room server at ws://x closed the connection";
         },
         "the room server at ws://x closed the connection"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(*this);
        Settle();
        EXPECT_TRUE(guest->Lost());
        EXPECT_TRUE(guest->PartnerGone());
        EXPECT_EQ(guest->GoneReason(), c.reason);
        guest->ForgetPartner();  // a host waiting on: still nobody can come
        EXPECT_TRUE(guest->PartnerGone());
    }
}

TEST_F(RelayLinkTest, ALeaverIsGoneForTheOtherAfterEverythingItSent) {
    Meet();
    Drain(*host);
    host->Send(ByeMessage{});
    host->Close();
    Settle();
    // Read after the leaving has arrived: being gone must not empty the queue of what came before.
    EXPECT_EQ(Drain(*guest), std::vector<NetMessage>{ByeMessage{}});
    EXPECT_TRUE(guest->PartnerGone());
    EXPECT_EQ(guest->GoneReason(), "the other machine has left");
}

TEST_F(RelayLinkTest, TheSeatsStayWhileTheDuelIsSilent) {
    Meet();
    // Thirty seconds without a duel message, longer than the 21 that cost a dropped line its seat
    // further down. The clock goes in steps of a second because the links can keep their seats
    // only when they are serviced.
    for (int s = 0; s < 30; ++s) {
        room.Advance(std::chrono::seconds(1));
        host->Service(0);
        guest->Service(0);
    }
    host->Send(PauseMessage{true});
    Settle();
    EXPECT_FALSE(guest->PartnerGone());
    EXPECT_EQ(Drain(*guest), std::vector<NetMessage>{PauseMessage{true}});
}

TEST_F(RelayLinkTest, APartnersMessagePastEveryBoundIsDroppedAndTheLinkGoesOn) {
    RoomToken token{};
    MemoryChannel& stranger = HostAndStranger(token);
    // Each piece numbered, as a link numbers them: more, number, taken.
    uint8_t number = 0;
    const auto relay = [&](uint8_t more, const std::vector<uint8_t>& bytes) {
        // Nine bytes stand before the bytes of the message in every piece. The number begins at 0
        // and rises by one each time, as a skipped number would look like a lost piece.
        RelayRequest piece{token, {more, number++, 0, 0, 0, 0, 0, 0, 0}};
        piece.payload.insert(piece.payload.end(), bytes.begin(), bytes.end());
        stranger.Send(EncodeRoomMessage(piece));
    };
    relay(0, EncodeMessage(HelloMessage{kNetMagic, kNetProtocol, kBuild}));
    // Pieces that add up to more than any duel message, then a last one.
    const std::vector<uint8_t> filler(RelayLink::kPieceBytes, 0xee);
    relay(1, filler);
    relay(1, filler);
    // Ends the oversized message. What comes next has to begin a new one, so the pause must still
    // arrive whole.
    relay(0, {0x01});
    relay(0, EncodeMessage(PauseMessage{true}));
    Settle();
    ASSERT_TRUE(host->HasPartner());
    EXPECT_EQ(Drain(*host), (std::vector<NetMessage>{HelloMessage{kNetMagic, kNetProtocol, kBuild}, PauseMessage{true}}));
    // The three pieces were one message, so there is one notice and the count is 1.
    EXPECT_EQ(host->TakeNotices(), std::vector<std::string>{"dropped a bad message from the other machine (1 so far)"});
}

TEST_F(RelayLinkTest, LockedWithTheDuelsCodeTheServerSeesNoneOfTheDuel) {
    Meet();
    SecureLink hostLock(*host, "K7Q-4MZ", true);
    SecureLink guestLock(*guest, "K7Q-4MZ", false);
    // From here Settle services the locks in place of the bare links.
    links = {&hostLock, &guestLock};
    // Forty rounds, 200 ms on the test's clock, give both locks time to finish agreeing before
    // anything is sent through them.
    Settle(40);
    ASSERT_TRUE(hostLock.Locked());
    ASSERT_TRUE(guestLock.Locked());
    const std::vector<uint8_t> secret = {'S', 'E', 'C', 'R', 'E', 'T', 'K', 'E', 'Y', 'S'};
    KeysMessage keys;
    for (uint8_t c : secret) keys.keys.push_back({1, c, 0, 1});
    // Taken before the send, so that only what the server is given from here on is looked through.
    const size_t before = room.relayedBytes.size();
    hostLock.Send(keys);
    Settle();
    std::vector<NetMessage> got = Drain(guestLock);
    // The guest's queue was not emptied after the meeting, so anything but keys is set aside
    // before comparing.
    got.erase(std::remove_if(got.begin(), got.end(), [](const NetMessage& m) { return !std::holds_alternative<KeysMessage>(m); }),
              got.end());
    ASSERT_EQ(got, std::vector<NetMessage>{keys});
    // The keys' codes nowhere in what the server was given.
    for (size_t i = before; i < room.relayedBytes.size(); ++i) {
        const std::vector<uint8_t>& bytes = room.relayedBytes[i];
        EXPECT_EQ(std::search(bytes.begin(), bytes.end(), secret.begin(), secret.end()), bytes.end());
    }
}

TEST_F(RelayLinkTest, ALineThatDropsComesBackInItsSeatAndTheDuelLosesAndDoublesNothing) {
    Meet();
    SecureLink hostLock(*host, "K7Q-4MZ", true);
    SecureLink guestLock(*guest, "K7Q-4MZ", false);
    links = {&hostLock, &guestLock};
    Settle(40);
    ASSERT_TRUE(hostLock.Locked() && guestLock.Locked());
    // Both queues are emptied so that, at the end, they hold exactly what is sent from here on.
    Drain(hostLock);
    Drain(guestLock);

    // A keys message longer than one piece goes across the gap too.
    KeysMessage full;
    for (size_t i = 0; i < kMaxKeysPerMessage; ++i) full.keys.push_back({i + 1, 0x48, static_cast<uint32_t>(i), i});
    std::vector<NetMessage> toGuest = Pings(0, 3), toHost = Pings(100, 3);
    for (const NetMessage& m : toGuest) hostLock.Send(m);
    for (const NetMessage& m : toHost) guestLock.Send(m);
    // These first pings arrive before the drop but are left unread, so the final lists also show
    // whether coming back repeats something already delivered.
    Settle();
    // The guest's line drops: what either sends meanwhile reaches nobody.
    room.ChannelFor(2).Close();  // the guest's, as Meet made it
    for (const NetMessage& m : Pings(3, 40)) {
        hostLock.Send(m);
        toGuest.push_back(m);
    }
    hostLock.Send(full);
    toGuest.push_back(full);
    for (const NetMessage& m : Pings(103, 40)) {
        guestLock.Send(m);
        toHost.push_back(m);
    }
    // Five seconds is well within the time the server keeps a seat; the test of a line lost for
    // good waits 21.
    room.Advance(std::chrono::seconds(5));
    Settle();
    // A dropped line is neither a partner gone nor a link lost while there is still time to come
    // back.
    EXPECT_FALSE(guest->PartnerGone());
    EXPECT_FALSE(guest->Lost());
    GuestComesBack();
    // The host goes on before it hears where the guest is now: the guest
    // sees a gap and asks for everything again.
    hostLock.Send(PauseMessage{true});
    toGuest.push_back(PauseMessage{true});
    Settle(10);
    const std::vector<NetMessage> atGuest = Drain(guestLock), atHost = Drain(hostLock);
    // The guest is owed 3 + 40 pings, the long keys message and the pause, 45 in all, and the host
    // 3 + 40 = 43. A smaller number means loss, a larger one means something came twice.
    ASSERT_EQ(atGuest.size(), toGuest.size());
    ASSERT_EQ(atHost.size(), toHost.size());
    EXPECT_TRUE(atGuest == toGuest);
    EXPECT_TRUE(atHost == toHost);
    EXPECT_EQ(hostLock.Rejected() + guestLock.Rejected(), 0);
    EXPECT_TRUE(std::any_of(room.log.begin(), room.log.end(),
                            [](const std::string& l) { return l.find("the guest is back from") != std::string::npos; }));
    EXPECT_EQ(guest->TakeNotices(), std::vector<std::string>{"the line to the room server dropped: coming back"});

    // And it goes on as before.
    hostLock.Send(DelayMessage{9000, 40});
    Settle();
    EXPECT_EQ(Drain(guestLock), (std::vector<NetMessage>{DelayMessage{9000, 40}}));
}

TEST_F(RelayLinkTest, ALineThatStopsAnsweringIsTakenForDroppedAfterThreeStays) {
    Meet();
    Drain(*host);
    MemoryChannel& line = room.ChannelFor(2);
    // The channel does not report itself closed, so the link can only judge by the missing
    // answers.
    line.silent = true;
    for (int s = 0; s < 3; ++s) {
        EXPECT_FALSE(guest->Dropped()) << "after " << s << " unanswered stays";
        room.Advance(std::chrono::seconds(1));
        guest->Service(0);
    }
    // The fourth second: three stays have now gone unanswered, and this look gives the line up.
    room.Advance(std::chrono::seconds(1));
    guest->Service(0);
    EXPECT_TRUE(guest->Dropped());
    EXPECT_TRUE(line.closed);  // the dead line is let go
    GuestComesBack();
    guest->Send(PauseMessage{false});
    Settle();
    // The host was emptied before the silence and was not told of a partner gone, so the one
    // message sent after the return is all it has.
    EXPECT_EQ(Drain(*host), std::vector<NetMessage>{PauseMessage{false}});
}

TEST_F(RelayLinkTest, ALineNotBackWhileTheServerKeepsTheSeatIsLost) {
    struct Case {
        const char* name;
        bool triesLate;  // comes back after the server let the seat go, or never
        std::string reason;
    };
    for (const Case& c : {Case{"never back", false, "the line to the room server did not come back"},
                          Case{"back too late", true, "the room server no longer keeps this seat"}}) {
        SCOPED_TRACE(c.name);
        Meet();
        // Meet runs once per case in the same room and connects the guest last, so the newest
        // number is the guest's: 2 in the first case and 4 in the second.
        room.ChannelFor(room.Channels()).Close();  // the guest's
        Settle();
        ASSERT_TRUE(guest->Dropped());
        for (int s = 0; s < 21; ++s) {
            room.Advance(std::chrono::seconds(1));
            // Only the host looks during these 21 seconds. The guest learns its fate in the Settle
            // after the loop.
            host->Service(0);
            // The clock has already moved by the time this is reached, so the guest returns after
            // the full 21 seconds, when its seat has been let go.
            if (c.triesLate && s == 20) guest->Resume(room.Connect());
        }
        // A seat the server lost is no one's: the host hears the guest gone.
        Settle();
        EXPECT_TRUE(guest->Lost());
        EXPECT_TRUE(guest->PartnerGone());
        EXPECT_EQ(guest->GoneReason(), c.reason);
        EXPECT_TRUE(host->PartnerGone());
    }
}

TEST_F(RelayLinkTest, AskedAgainAndAgainForTheSameCountItSendsItsPiecesOnce) {
    RoomToken token{};
    MemoryChannel& stranger = HostAndStranger(token);
    const std::vector<uint8_t> hello = EncodeMessage(HelloMessage{kNetMagic, kNetProtocol, kBuild});
    RelayRequest first{token, {0, 0, 0, 0, 0, 0, 0, 0, 0}};
    first.payload.insert(first.payload.end(), hello.begin(), hello.end());
    // The stranger must send a hello before anything else, since the host takes a partner only by
    // one and sends its pause to that partner.
    stranger.Send(EncodeRoomMessage(first));
    Settle();
    ASSERT_TRUE(host->HasPartner());
    host->Send(PauseMessage{true});
    // Having taken none of the host's pieces, it asks three times.
    for (int i = 0; i < 3; ++i) stranger.Send(EncodeRoomMessage(RelayRequest{token, {2 | 4, 1, 0, 0, 0, 0, 0, 0, 0}}));
    Settle();
    int pieces = 0;
    for (const std::vector<uint8_t>& bytes : stranger.Take()) {
        const std::optional<RoomMessage> m = DecodeRoomMessage(bytes);
        // Messages with bit 2 set in their first byte carry no piece and are left out of the
        // count.
        if (const auto* r = m ? std::get_if<RelayedReply>(&*m) : nullptr; r && (r->payload[0] & 2) == 0) ++pieces;
    }
    // Answering every request would make it four: the piece and three repeats.
    EXPECT_EQ(pieces, 2) << "the piece, and once again";
}

// A room's watcher on a connection of its own, as a page watches: what it
// handed on, and why it was cut.
struct Watching {
    Watching(RoomChannel& channel, const RoomCode& code) : watcher(channel, code) {}
    void Look() {
        // Both callbacks add to what is there, so stream is the whole text handed on so far,
        // whatever pieces it came in.
        watcher.Service({[this](std::span<const uint8_t> b) { stream.append(b.begin(), b.end()); },
                         [this](const std::string& why) { cut.push_back(why); }});
    }
    RoomChannelWatcher watcher;
    std::string stream;
    // A list and not a single text, so that a reason given twice would show.
    std::vector<std::string> cut;
};

TEST_F(RelayLinkTest, TheHostsStreamGoesToItsWatchersOnTheSeatsConnectionToItsLastLine) {
    Meet();
    RoomStreamSender sender;
    host->StreamTo(&sender);
    const std::string code = CodeText(*host->Code());
    Watching w(room.Connect(), *host->Code());
    // Settle does not know the watcher, so this loop gives it a turn too, after both links and in
    // steps of 20 ms.
    const auto settle = [&](int rounds) {
        for (int i = 0; i < rounds; ++i) {
            room.Advance(std::chrono::milliseconds(20));
            host->Service(0);
            guest->Service(0);
            w.Look();
        }
    };
    settle(3);
    ASSERT_TRUE(w.watcher.Watching());
    // More than one piece of the stream, so the watcher reads on.
    std::string duel = "# ms 0\n0 Enter\n";
    while (duel.size() < 3 * kMaxPayloadBytes) duel += "# polls " + std::to_string(duel.size()) + "\n";
    // Every line after the first two carries the length of the text before it. No two are alike,
    // and a piece lost or repeated would change the result.
    sender.Wrote(duel.data(), duel.size());
    settle(10);
    EXPECT_EQ(w.stream, duel);

    // The duel is over: its goodbye goes, and the seat stays for the
    // stream's last line, written after it.
    Drain(*guest);
    host->Send(ByeMessage{});
    // With a stream attached, this ends the duel for the guest but keeps the seat, which is why
    // the line written next can still reach the watcher.
    host->Close();
    const std::string end = "# end polls 9000\n";
    sender.Wrote(end.data(), end.size());
    settle(10);
    EXPECT_EQ(Drain(*guest), std::vector<NetMessage>{ByeMessage{}});
    EXPECT_EQ(w.stream, duel + end);
    EXPECT_TRUE(sender.AllTaken());
    EXPECT_TRUE(w.cut.empty());
    // Let go, the seat leaves: the watcher has all of it, and is told.
    host->StreamTo(nullptr);
    // The second Close gives up the seat that the first one kept, now that no stream holds it.
    host->Close();
    settle(3);
    EXPECT_EQ(w.cut, std::vector<std::string>{"the host has left room " + code});
    EXPECT_TRUE(guest->PartnerGone());
    EXPECT_EQ(w.stream, duel + end);
}

// A host streaming to a watcher of its room, and its guest.
class RelayStreamTest : public RelayLinkTest {
public:
    // Leaves the watcher level with the stream and the guest's queue empty, so each test compares
    // with duel plus its own lines. The host is on connection 1, the guest on 2 and the watcher on
    // 3.
    void SetUp() override {
        Meet();
        host->StreamTo(&sender);
        watching = std::make_unique<Watching>(room.Connect(), *host->Code());
        Look(3);
        ASSERT_TRUE(watching->watcher.Watching());
        sender.Wrote(duel.data(), duel.size());
        Look(3);
        ASSERT_EQ(watching->stream, duel);
        Drain(*guest);
    }
    // Rounds of 20 ms in which `links` and the watcher look.
    void Look(int rounds) {
        for (int i = 0; i < rounds; ++i) {
            room.Advance(std::chrono::milliseconds(20));
            for (NetLink* l : links) l->Service(0);
            watching->Look();
        }
    }
    // Also called after the host has left, so the link's code has to outlast its seat.
    std::string HostLeft() const { return "the host has left room " + CodeText(*host->Code()); }

    RoomStreamSender sender;
    std::unique_ptr<Watching> watching;
    const std::string duel = "# ms 0\n0 Enter\n";
};

TEST_F(RelayStreamTest, AHostGoingAwayMidDuelLeavesAtOnceAfterWhatOfItsStreamCanGo) {
    // The page closes: its run's end is written, more than a look's pieces
    // behind, its friend is told, and nothing of the page runs after.
    std::string end;
    while (end.size() < 20 * kMaxPayloadBytes) end += "# polls " + std::to_string(end.size()) + "\n";
    end += "# end polls 9000\n";
    sender.Wrote(end.data(), end.size());
    host->Send(ByeMessage{});
    host->Close();
    // Has to send the rest of the stream by itself, more than twenty payloads of it, because the
    // host is taken out of links next and is not serviced again.
    host->LeaveNow();
    links = {guest.get()};
    Look(3);
    EXPECT_EQ(Drain(*guest), std::vector<NetMessage>{ByeMessage{}});
    EXPECT_TRUE(guest->PartnerGone());
    EXPECT_EQ(guest->GoneReason(), "the other machine has left");
    // Nothing may be missing, the last line included, although the host left in the same moment it
    // was written.
    EXPECT_EQ(watching->stream, duel + end);
    EXPECT_EQ(watching->cut, std::vector<std::string>{HostLeft()});
}

TEST_F(RelayStreamTest, AHostWhoseLineGoesSilentMidDuelComesBackAndItsWatchersLoseNoLine) {
    room.ChannelFor(1).silent = true;  // the host's, as Meet made it
    std::string more;
    // Ends as soon as the link notices the silence. The limit of five seconds keeps a link that
    // never does from looping for ever, and the assertion below then fails.
    for (int s = 0; s < 5 && !host->Dropped(); ++s) {
        const std::string line = std::to_string(s * 1000) + " Space\n";
        sender.Wrote(line.data(), line.size());
        more += line;
        room.Advance(std::chrono::seconds(1));
        host->Service(0);
    }
    ASSERT_TRUE(host->Dropped());
    // None of the lines written into the silence got through, so what the watcher gains later was
    // sent after the return.
    EXPECT_EQ(watching->stream, duel);
    host->Resume(room.Connect());
    Look(40);
    // The stream has to go on from where the server's copy stands: starting too late would lose a
    // line, starting too early would repeat one.
    EXPECT_EQ(watching->stream, duel + more);
    EXPECT_TRUE(sender.AllTaken());
    EXPECT_TRUE(watching->cut.empty());
}

TEST_F(RelayStreamTest, AHostWhoseLineDropsAfterItsFriendLeftComesBackForItsStreamsLastLines) {
    guest->Send(ByeMessage{});
    guest->Close();
    // The guest is done and is not serviced again; only the host and the watcher look from here.
    links = {host.get()};
    Look(3);
    ASSERT_TRUE(host->PartnerGone());
    room.ChannelFor(1).Close();  // the host's
    const std::string end = "# end polls 9000\n";
    // Written while the line is already closed, so it can reach the watcher only over the new one.
    sender.Wrote(end.data(), end.size());
    Look(1);
    ASSERT_TRUE(host->Dropped());
    // The friend is gone, yet the seat still matters for the stream, so the link waits to be
    // resumed and does not give up.
    EXPECT_FALSE(host->Lost());
    host->Resume(room.Connect());
    Look(40);
    EXPECT_EQ(watching->stream, duel + end);
    EXPECT_TRUE(sender.AllTaken());
    EXPECT_TRUE(watching->cut.empty());
    host->StreamTo(nullptr);
    host->Close();
    Look(3);
    EXPECT_EQ(watching->cut, std::vector<std::string>{HostLeft()});
}

// The server's side of a watcher's connection, as the test scripts it.
class ScriptedChannel : public RoomChannel {
public:
    void Send(std::span<const uint8_t> message) override { sent.emplace_back(message.begin(), message.end()); }
    // Hands the list over and leaves an empty one behind, so each scripted answer is read once.
    // What the watcher sends is only stored in sent, and no answer comes unless a test puts it
    // into arrived.
    std::vector<std::vector<uint8_t>> Take() override { return std::exchange(arrived, {}); }
    bool Closed() const override { return closed; }
    const std::string& Failure() const override { return failure; }
    void Close() override { closed = true; }
    int64_t NowNs() const override { return nowMs * 1000000; }

    std::vector<std::vector<uint8_t>> arrived, sent;
    bool closed = false;
    std::string failure = "closed";
    // Moves only when a case adds to it, so a long silence is a single addition.
    int64_t nowMs = 1000;
};

TEST_F(RelayLinkTest, ARoomThatCannotBeWatchedIsToldInOneLine) {
    {
        // This first case asks the real table, where no room has the code. The others need a
        // scripted server.
        Watching w(room.Connect(), *ParseRoomCode("ABCDEF"));
        Settle();
        w.Look();
        EXPECT_FALSE(w.watcher.Watching());
        EXPECT_EQ(w.watcher.Refusal(), "cannot watch room ABCDEF: no such room");
    }
    struct Case {
        const char* name;
        std::function<void(ScriptedChannel&)> server;
        std::string refusal;
    };
    // The silent server is given 10001 ms, just over ten seconds. A watcher already watching is
    // given 20001 in the next test, so the two waits differ.
    const std::vector<Case> cases = {
        {"no server there",
         [](ScriptedChannel& c) {
             c.closed = true;
             c.failure = "cannot reach the room server at ws://x";
         },
         "cannot reach the room server at ws://x"},
        {"a server silent", [](ScriptedChannel& c) { c.nowMs += 10001; }, "no answer from the room server"},
        {"a room kept elsewhere",
         [](ScriptedChannel& c) { c.arrived.push_back(EncodeRoomMessage(ElsewhereReply{"rooms2.example.org"})); },
         "room ABCDEF is kept by rooms2.example.org"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedChannel channel;
        Watching w(channel, *ParseRoomCode("ABCDEF"));
        w.Look();
        // Nothing has answered and no time has passed, so the watcher must still be waiting. The
        // refusal below is then the work of the case alone.
        EXPECT_FALSE(w.watcher.Refusal().has_value());
        c.server(channel);
        w.Look();
        EXPECT_EQ(w.watcher.Refusal(), c.refusal);
        // The watcher closes its channel itself whenever it gives up, for whatever reason.
        EXPECT_TRUE(channel.closed);
    }
}

TEST_F(RelayLinkTest, AWatchedStreamIsCutOnceWithWhyAndOnlyReadsWereSent) {
    struct Case {
        const char* name;
        std::function<void(ScriptedChannel&)> server;
        std::string cut;
        std::string stream = "# ms ";  // all that was handed on
    };
    // In the last case the news of the host's leaving comes ahead of the rest of the stream. The
    // first reply brought 5 bytes and this one starts at 5 with 2 more, making the 7 that both
    // replies name. The watcher must hand on those last bytes before it reports the cut.
    const std::vector<Case> cases = {
        {"the room's end", [](ScriptedChannel& c) { c.arrived.push_back(EncodeRoomMessage(RefusedReply{RefusedReason::NotYours})); },
         "room ABCDEF has ended"},
        {"a server silent", [](ScriptedChannel& c) { c.nowMs += 20001; }, "the room server has gone silent"},
        {"the connection lost",
         [](ScriptedChannel& c) {
             c.closed = true;
             c.failure = "the connection to the room server at ws://x failed";
         },
         "the connection to the room server at ws://x failed"},
        {"the host gone, after all it sent",
         [](ScriptedChannel& c) {
             c.arrived.push_back(EncodeRoomMessage(GoneReply{0}));
             c.arrived.push_back(EncodeRoomMessage(StreamReply{5, 7, {'1', '\n'}}));
         },
         "the host has left room ABCDEF", "# ms 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedChannel channel;
        Watching w(channel, *ParseRoomCode("ABCDEF"));
        const RoomToken token{9, 9, 9};
        channel.arrived.push_back(EncodeRoomMessage(WatchingReply{token}));
        channel.arrived.push_back(EncodeRoomMessage(StreamReply{0, 7, {'#', ' ', 'm', 's', ' '}}));
        w.Look();
        ASSERT_TRUE(w.watcher.Watching());
        c.server(channel);
        // Looks twice more after the first, since a watcher already cut must stay quiet and not
        // give its reason again.
        for (int i = 0; i < 3; ++i) w.Look();
        EXPECT_EQ(w.cut, std::vector<std::string>{c.cut});
        EXPECT_EQ(w.stream, c.stream);
        EXPECT_TRUE(channel.closed);
        // A watcher asks to watch, then only reads from where it stands.
        ASSERT_GE(channel.sent.size(), 2u);
        EXPECT_TRUE(std::holds_alternative<WatchRoomRequest>(*DecodeRoomMessage(channel.sent[0])));
        for (size_t i = 1; i < channel.sent.size(); ++i) {
            const std::optional<RoomMessage> m = DecodeRoomMessage(channel.sent[i]);
            ASSERT_TRUE(m && std::holds_alternative<ReadRequest>(*m));
            // Reads carry the token from the server's WatchingReply.
            EXPECT_EQ(std::get<ReadRequest>(*m).token, token);
        }
    }
}

}  // namespace
}  // namespace spaceduel
