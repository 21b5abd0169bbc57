/*
 * Exercises the table of game rooms by handing it encoded requests and a pretend time, with no
 * sockets and no waiting. Receive and Tick append their answers, each with its destination, to a
 * list that the helpers filter by peer and decode. The fixture holds what the steps of a test
 * share: the table, its rules, the lines it logged and the current time, which moves just when a
 * test moves it. Making or joining a room yields a token that later requests carry, so a test
 * seats its players first and then checks who was sent what, including who was sent nothing.
 */
#include "rooms/room_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace spaceduel {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Writes an IPv4 address in its IPv6-mapped form: ff ff in bytes 10 and 11, then the four IPv4
// bytes. Peers that differ only in port are one machine to the per-address limits but different
// senders to the seats, and tests rely on both.
Peer Udp(uint8_t host, uint16_t port, uint8_t net = 100) {
    Peer p;
    p.address.ip[10] = p.address.ip[11] = 0xff;
    p.address.ip[12] = 198;
    p.address.ip[13] = 51;
    p.address.ip[14] = net;
    p.address.ip[15] = host;
    p.address.port = port;
    return p;
}

// Keeps the order of sending. Bytes that do not decode fail the test here but do not stop it, and
// are left out of the result. Answers to other peers are skipped undecoded.
std::vector<RoomMessage> To(const std::vector<Outgoing>& out, const Peer& peer) {
    std::vector<RoomMessage> got;
    for (const Outgoing& o : out) {
        if (!(o.to == peer)) continue;
        std::optional<RoomMessage> m = DecodeRoomMessage(o.bytes);
        EXPECT_TRUE(m.has_value()) << "the server sent bytes that are no message";
        if (m) got.push_back(*m);
    }
    return got;
}

// Counts raw bytes without decoding them, so a result of 0 proves that nothing at all went to the
// peer, not merely that no message of some kind did.
size_t BytesTo(const std::vector<Outgoing>& out, const Peer& peer) {
    size_t n = 0;
    for (const Outgoing& o : out)
        if (o.to == peer) n += o.bytes.size();
    return n;
}

// Returns a copy of the first message of kind T and ignores later ones; nullopt means there was
// none. Tests use that both to require an answer and to require its absence.
template <typename T>
std::optional<T> First(const std::vector<RoomMessage>& got) {
    for (const RoomMessage& m : got)
        if (const T* t = std::get_if<T>(&m)) return *t;
    return std::nullopt;
}

// nullopt means that no refusal was sent, which also covers the case of no answer at all.
std::optional<RefusedReason> RefusalIn(const std::vector<RoomMessage>& got) {
    const std::optional<RefusedReply> r = First<RefusedReply>(got);
    return r ? std::optional(r->reason) : std::nullopt;
}

class RoomTableTest : public ::testing::Test {
protected:
    // What a player needs to go on speaking: the address it sends from, the token that proves its
    // seat, and the code others use to find the room.
    struct Seated {
        Peer peer;
        RoomToken token{};
        RoomCode code{};
    };

    void SetUp() override { Make(); }
    // Replaces the table, and with it every room, but keeps the log and the time. A test that
    // changes the rules calls this again afterwards, so that the table in use is one built from
    // them.
    void Make() {
        table = std::make_unique<RoomTable>(directory, rules, [this](const std::string& l) { log.push_back(l); });
    }

    // Takes raw bytes so that a test can also send what is no valid message. The result holds what
    // this one request caused for every peer, not just for the sender.
    std::vector<Outgoing> SendBytes(const Peer& from, const std::vector<uint8_t>& bytes) {
        std::vector<Outgoing> out;
        table->Receive(from, bytes, now, out);
        return out;
    }
    std::vector<Outgoing> Send(const Peer& from, const RoomMessage& m) { return SendBytes(from, EncodeRoomMessage(m)); }
    // Gathers the answers of all ticks on the way. The last step is cut to land exactly on the
    // end: 2500ms gives ticks at 1s, 2s and 2.5s. A zero duration gives no tick.
    std::vector<Outgoing> Advance(Clock::duration d) {
        std::vector<Outgoing> out;
        const Clock::time_point end = now + d;
        while (now < end) {  // ticks a second apart, as the server's
            now = std::min(end, now + 1s);
            table->Tick(now, out);
        }
        return out;
    }

    // Makes a room and then stays in it once with the new token, dropping the answers to that
    // stay. If no room was made, the test is marked failed and an empty Seated comes back, so the
    // requests that follow will fail as well.
    Seated Host(const Peer& p) {
        const std::optional<RoomMadeReply> made = First<RoomMadeReply>(To(Send(p, MakeRoomRequest{}), p));
        EXPECT_TRUE(made.has_value());
        if (!made) return {};
        Send(p, StayRequest{made->token, std::nullopt});
        return {p, made->token, made->code};
    }
    // Joins but sends no stay, unlike Host. A test that needs the two sides introduced has to send
    // the guest's first stay itself, and some tests depend on its not having been sent.
    Seated Guest(const Peer& p, const RoomCode& code) {
        const std::optional<JoinedReply> joined = First<JoinedReply>(To(Send(p, JoinRoomRequest{code}), p));
        EXPECT_TRUE(joined.has_value());
        if (!joined) return {};
        return {p, joined->token, code};
    }
    // Asks to watch but does not read yet. The table treats a watcher that has not read as
    // unconfirmed and sends it no news, so a test must send a ReadRequest before it expects any.
    RoomToken Watcher(const Peer& p, const RoomCode& code) {
        const std::optional<WatchingReply> w = First<WatchingReply>(To(Send(p, WatchRoomRequest{code}), p));
        EXPECT_TRUE(w.has_value());
        return w ? w->token : RoomToken{};
    }

    LocalDirectory directory;
    RoomRules rules;
    std::vector<std::string> log;
    // Declared after the directory, the rules and the log, so it is destroyed before them: it is
    // built from the first two, and its callback appends to the third.
    std::unique_ptr<RoomTable> table;
    // SendBytes passes this with each request. Adding to it directly lets time pass without a
    // tick, whereas Advance runs the ticks too.
    Clock::time_point now = Clock::time_point{} + 1h;
};

TEST_F(RoomTableTest, CodesAreShortDistinctAndWithoutLookAlikes) {
    std::set<std::string> codes;
    for (int i = 0; i < 400; ++i) {
        // Each room comes from its own address, so the limit per address does not stop the loop.
        // The index is split over two bytes: 300 becomes host 44 in net 1.
        const Seated host = Host(Udp(static_cast<uint8_t>(i), 4000, static_cast<uint8_t>(i / 256)));
        const std::string code = CodeText(host.code);
        EXPECT_EQ(code.size(), kRoomCodeLength);
        // The allowed set has no I, L or O and no 0 or 1, the characters that are easily taken for
        // one another.
        EXPECT_EQ(code.find_first_not_of("ABCDEFGHJKMNPQRSTUVWXYZ23456789"), std::string::npos) << code;
        codes.insert(code);
    }
    EXPECT_EQ(codes.size(), 400u);
    EXPECT_EQ(table->Rooms(), 400u);
}

TEST_F(RoomTableTest, TwoSidesAreIntroducedAndRelayedOpaqueBytes) {
    const Seated host = Host(Udp(1, 5000));
    const Seated guest = Guest(Udp(2, 6000), host.code);
    // The guest's first stay shows it receives: both learn the other's address.
    const std::vector<Outgoing> out = Send(guest.peer, StayRequest{guest.token, std::nullopt});
    const std::optional<MetReply> toHost = First<MetReply>(To(out, host.peer));
    const std::optional<MetReply> toGuest = First<MetReply>(To(out, guest.peer));
    ASSERT_TRUE(toHost && toGuest);
    EXPECT_EQ(toHost->seat, 0);
    EXPECT_EQ(toHost->other, guest.peer.address);
    EXPECT_EQ(toGuest->seat, 1);
    EXPECT_EQ(toGuest->other, host.peer.address);

    // The zero byte in the middle would cut the payload short if anything on the way treated it as
    // text.
    const std::vector<uint8_t> secret = {0xde, 0xad, 0x00, 0xbe, 0xef};
    const std::optional<RelayedReply> there =
        First<RelayedReply>(To(Send(host.peer, RelayRequest{host.token, secret}), guest.peer));
    ASSERT_TRUE(there.has_value());
    EXPECT_EQ(there->payload, secret);
    const std::optional<RelayedReply> back =
        First<RelayedReply>(To(Send(guest.peer, RelayRequest{guest.token, {7}}), host.peer));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->payload, std::vector<uint8_t>{7});
}

TEST_F(RoomTableTest, WrongCodesFullRoomsAndStrangersAreRefused) {
    const Seated host = Host(Udp(1, 5000));
    Guest(Udp(2, 6000), host.code);
    // Changes one letter to another from the code alphabet, so the code stays well formed and is
    // refused because no room has it. With a single room on the table it cannot match another one.
    RoomCode wrong = host.code;
    wrong[0] = wrong[0] == 'A' ? 'B' : 'A';
    RoomToken stranger{};
    stranger[0] = 42;
    struct Case {
        const char* what;
        RoomMessage request;
        RefusedReason reason;
    };
    const Case cases[] = {
        {"a wrong code", JoinRoomRequest{wrong}, RefusedReason::NoSuchRoom},
        {"watching a wrong code", WatchRoomRequest{wrong}, RefusedReason::NoSuchRoom},
        {"a third player", JoinRoomRequest{host.code}, RefusedReason::RoomFull},
        {"a made-up token", RelayRequest{stranger, {1}}, RefusedReason::NotYours},
        {"a made-up token staying", StayRequest{stranger, std::nullopt}, RefusedReason::NotYours},
    };
    // Each request comes from a peer with no seat, and besides the refusal the host must not be
    // sent a byte: a stranger's attempt is not passed on to the players.
    for (const Case& c : cases) {
        const Peer someone = Udp(9, 7000);
        const std::vector<Outgoing> out = Send(someone, c.request);
        EXPECT_EQ(RefusalIn(To(out, someone)), c.reason) << c.what;
        EXPECT_EQ(BytesTo(out, host.peer), 0u) << c.what;
    }
}

TEST_F(RoomTableTest, AGuestWhoseJoinedReplyWasLostHearsItsOwnTokenAgain) {
    const Seated host = Host(Udp(1, 5000));
    const Seated guest = Guest(Udp(2, 6000), host.code);  // its reply never arrives
    for (int again = 0; again < 2; ++again) {
        const std::vector<Outgoing> out = Send(guest.peer, JoinRoomRequest{host.code});
        const std::optional<JoinedReply> joined = First<JoinedReply>(To(out, guest.peer));
        ASSERT_TRUE(joined.has_value()) << "ask " << again;
        EXPECT_EQ(joined->token, guest.token) << "ask " << again;
        EXPECT_FALSE(RefusalIn(To(out, guest.peer)).has_value());
    }
    // With the token it is seated as if the first reply had come.
    const std::vector<Outgoing> out = Send(guest.peer, StayRequest{guest.token, std::nullopt});
    EXPECT_TRUE(First<MetReply>(To(out, host.peer)).has_value());
    // Nobody else gets the seat: another port of the same machine is another address.
    for (const Peer& other : {Udp(2, 6001), Udp(3, 6000)}) {
        EXPECT_EQ(RefusalIn(To(Send(other, JoinRoomRequest{host.code}), other)), RefusedReason::RoomFull)
            << PeerText(other);
    }
    // A seat lost for silence is not handed back by asking.
    Advance(10s);
    // Keeps the host's seat while the guest's runs out. With seats held for twenty seconds, the
    // guest has been silent for 22 by the end of the next Advance and the host for only 12, so the
    // room still stands and answers RoomFull rather than NoSuchRoom.
    Send(host.peer, StayRequest{host.token, std::nullopt});
    Advance(rules.seatHeldFor - 10s + 2s);
    EXPECT_EQ(RefusalIn(To(Send(guest.peer, JoinRoomRequest{host.code}), guest.peer)), RefusedReason::RoomFull);
}

TEST_F(RoomTableTest, ALateWatcherGetsTheStreamFromTheStartThenLiveAndCannotSend) {
    const Seated host = Host(Udp(1, 5000));
    const Seated guest = Guest(Udp(2, 6000), host.code);
    Send(guest.peer, StayRequest{guest.token, std::nullopt});
    std::vector<uint8_t> stream;
    // Neighbouring pieces must differ for a misplaced one to show. The pattern repeats every 256
    // bytes, which does not divide 500: byte 0 is 0, while byte 500 is 15500 mod 256, or 140.
    for (uint32_t i = 0; i < 3000; ++i) stream.push_back(static_cast<uint8_t>(i * 31));
    for (uint32_t at = 0; at < 2000; at += 500) {
        // Both seats send the same stream; the second copy is not kept twice.
        const std::span<const uint8_t> piece(stream.data() + at, 500);
        Send(host.peer, RecordRequest{host.token, at, {piece.begin(), piece.end()}});
        const std::optional<RecordedReply> r = First<RecordedReply>(
            To(Send(guest.peer, RecordRequest{guest.token, at, {piece.begin(), piece.end()}}), guest.peer));
        ASSERT_TRUE(r.has_value());
        // The guest's copy arrives when the stream already holds those bytes, so the size stays at
        // the end of the host's piece. For the piece at 500 the answer is 1000, not 1500.
        EXPECT_EQ(r->size, at + 500);
    }
    const Peer watcher = Udp(3, 7000);
    const RoomToken token = Watcher(watcher, host.code);
    std::vector<uint8_t> seen;
    // Appends stream pieces in order of arrival and requires each to begin where the last ended,
    // so a gap, an overlap or a swap fails. The ASSERT leaves only the lambda, not the test, and
    // needs it to return void.
    auto take = [&](const std::vector<Outgoing>& out) {
        for (const RoomMessage& m : To(out, watcher))
            if (const auto* s = std::get_if<StreamReply>(&m)) {
                ASSERT_EQ(s->offset, seen.size());
                seen.insert(seen.end(), s->bytes.begin(), s->bytes.end());
            }
    };
    // A single read from 0 has to bring all 2000 bytes. It also leaves the watcher caught up,
    // which the live piece below depends on.
    take(Send(watcher, ReadRequest{token, 0}));
    EXPECT_EQ(seen, std::vector<uint8_t>(stream.begin(), stream.begin() + 2000));
    // Caught up: what is recorded next comes to the watcher at once.
    take(Send(host.peer, RecordRequest{host.token, 2000, {stream.begin() + 2000, stream.end()}}));
    EXPECT_EQ(seen, stream);

    // Its token speaks for no seat: nothing reaches the players or the stream.
    for (const RoomMessage& m : {RoomMessage{RelayRequest{token, {1, 2}}}, RoomMessage{RecordRequest{token, 3000, {1}}},
                                 RoomMessage{StayRequest{token, std::nullopt}}, RoomMessage{ByeRequest{token}}}) {
        // The record among these starts at 3000, exactly the end of the stream, so a seat's token
        // would have been accepted there. The refusal can therefore come only from whose token it
        // is.
        const std::vector<Outgoing> out = Send(watcher, m);
        EXPECT_EQ(RefusalIn(To(out, watcher)), RefusedReason::NotYours) << "kind " << m.index();
        EXPECT_EQ(BytesTo(out, host.peer) + BytesTo(out, guest.peer), 0u) << "kind " << m.index();
    }
    EXPECT_EQ(table->StreamBytes(host.code), stream.size());
    // Nor does it read from anywhere but its own address.
    EXPECT_EQ(RefusalIn(To(Send(Udp(4, 7000), ReadRequest{token, 0}), Udp(4, 7000))), RefusedReason::NotYours);
}

// A watcher that has read learns that a seat left, as the other seat does;
// one that never read (its address unconfirmed) is sent nothing.
TEST_F(RoomTableTest, WatchersThatReadHearASeatLeave) {
    const Seated host = Host(Udp(1, 5000));
    const Seated guest = Guest(Udp(2, 6000), host.code);
    Send(guest.peer, StayRequest{guest.token, std::nullopt});
    const Peer reading = Udp(3, 7000), silent = Udp(4, 7000);
    // The inner call runs first and gets the token, then the read from this same address confirms
    // it. The other watcher stops after the first of these two steps.
    Send(reading, ReadRequest{Watcher(reading, host.code), 0});
    Watcher(silent, host.code);
    const std::vector<Outgoing> out = Send(host.peer, ByeRequest{host.token});
    for (const Peer& p : {guest.peer, reading}) {
        const std::optional<GoneReply> gone = First<GoneReply>(To(out, p));
        ASSERT_TRUE(gone.has_value());
        // Seat 0 is the host's and seat 1 the guest's.
        EXPECT_EQ(gone->seat, 0);
    }
    EXPECT_EQ(BytesTo(out, silent), 0u);
}

TEST_F(RoomTableTest, PiecesInOrderAreAcknowledgedAFewTimesASecondOthersAtOnce) {
    const Seated host = Host(Udp(1, 5000));
    // Sends ten bytes at the given offset and returns all the host was sent for them. Time stands
    // still between calls, so pieces after the first fall within one acknowledgement interval.
    auto acks = [&](uint32_t offset) {
        return To(Send(host.peer, RecordRequest{host.token, offset, std::vector<uint8_t>(10, 1)}), host.peer);
    };
    // The first piece is acknowledged at once. The next two bring the stream to 20 and then 30
    // bytes in silence, which is why the repeat at 10 and the jump to 50 are both answered with
    // 30.
    EXPECT_EQ(First<RecordedReply>(acks(0)), std::optional(RecordedReply{10}));
    EXPECT_FALSE(First<RecordedReply>(acks(10)).has_value());
    EXPECT_FALSE(First<RecordedReply>(acks(20)).has_value());
    // Sent again (it thought a piece lost), and sent past a gap: told at once.
    EXPECT_EQ(First<RecordedReply>(acks(10)), std::optional(RecordedReply{30}));
    EXPECT_EQ(First<RecordedReply>(acks(50)), std::optional(RecordedReply{30}));
    // Moves the time without a tick: the acknowledgement now due comes in answer to the next piece
    // and not from Tick.
    now += rules.recordAckEvery;
    EXPECT_EQ(First<RecordedReply>(acks(30)), std::optional(RecordedReply{40}));
}

TEST_F(RoomTableTest, ASeatComesBackFromANewAddressWithItsTokenWithinTwentySeconds) {
    const Seated host = Host(Udp(1, 5000));
    const Seated guest = Guest(Udp(2, 6000), host.code);
    Send(guest.peer, StayRequest{guest.token, std::nullopt});
    Advance(15s);
    Send(host.peer, StayRequest{host.token, std::nullopt});
    // The guest's line dropped; its router gave it a new port.
    const Peer moved = Udp(2, 6001);
    // The right token from a new address is not enough over datagrams. The table answers with a
    // proof sent to that address, and only a stay that brings it back moves the seat.
    std::vector<Outgoing> out = Send(moved, RelayRequest{guest.token, {5}});
    const std::optional<ProveAddressReply> prove = First<ProveAddressReply>(To(out, moved));
    ASSERT_TRUE(prove.has_value());
    EXPECT_EQ(BytesTo(out, host.peer), 0u) << "nothing relayed before the new address shows it receives";
    // A proof other than the one handed out does not move the seat.
    EXPECT_FALSE(First<MetReply>(To(Send(moved, StayRequest{guest.token, AddressProof{}}), moved)).has_value());

    out = Send(moved, StayRequest{guest.token, prove->proof});
    const std::optional<MetReply> toHost = First<MetReply>(To(out, host.peer));
    ASSERT_TRUE(toHost.has_value());
    EXPECT_EQ(toHost->other, moved.address);
    EXPECT_TRUE(First<RelayedReply>(To(Send(host.peer, RelayRequest{host.token, {6}}), moved)).has_value());
    // After the move the old address is dropped, so the host's traffic is not sent to both.
    EXPECT_EQ(BytesTo(Send(host.peer, RelayRequest{host.token, {6}}), guest.peer), 0u);

    // A proof is for the address it was given to.
    const std::vector<Outgoing> elsewhere = Send(Udp(66, 1), StayRequest{guest.token, prove->proof});
    EXPECT_FALSE(First<MetReply>(To(elsewhere, host.peer)).has_value());

    // Silent past twenty seconds, the seat is lost and its token with it.
    Advance(10s);
    Send(host.peer, StayRequest{host.token, std::nullopt});
    EXPECT_FALSE(First<GoneReply>(To(Advance(10s), host.peer)).has_value()) << "twenty seconds are still held";
    Send(host.peer, StayRequest{host.token, std::nullopt});
    out = Advance(1s);
    const std::optional<GoneReply> gone = First<GoneReply>(To(out, host.peer));
    ASSERT_TRUE(gone.has_value());
    EXPECT_EQ(gone->seat, 1);
    // The address is the seat's last one, so what is refused here is the token itself, which ended
    // with the seat.
    EXPECT_EQ(RefusalIn(To(Send(moved, StayRequest{guest.token, std::nullopt}), moved)), RefusedReason::NotYours);
}

// A window meets a page: its seat moves from its datagrams to a WebSocket
// connection of its own, with its token and nothing less.
TEST_F(RoomTableTest, AWindowsSeatMovesToAWebSocketWithItsTokenAlone) {
    const Seated host = Host(Udp(1, 5000));
    Send(host.peer, StayRequest{host.token, std::nullopt});
    Peer page = Udp(2, 40000);
    // The transport is part of the address and the connection number part of the peer, so the
    // host's window on the same machine counts as a different sender from its datagrams.
    page.address.transport = Transport::WebSocket;
    page.connection = 1;
    const Seated guest = Guest(page, host.code);
    Peer window = Udp(1, 41000);
    window.address.transport = Transport::WebSocket;
    window.connection = 2;

    // Differs from the host's token in a single bit, so a comparison of anything less than the
    // whole token could let it through.
    RoomToken stranger = host.token;
    stranger[0] ^= 1;
    std::vector<Outgoing> out = Send(window, StayRequest{stranger, std::nullopt});
    EXPECT_EQ(RefusalIn(To(out, window)), RefusedReason::NotYours);
    EXPECT_EQ(BytesTo(out, page), 0u) << "a wrong token moves nothing";
    EXPECT_TRUE(First<RelayedReply>(To(Send(page, RelayRequest{guest.token, {7}}), host.peer)).has_value());

    // One stay with the token is enough here: the other side is told in the same answer, without
    // the round of proof that a datagram address goes through.
    out = Send(window, StayRequest{host.token, std::nullopt});
    const std::optional<MetReply> toPage = First<MetReply>(To(out, page));
    ASSERT_TRUE(toPage.has_value()) << "the page hears where the host is now";
    EXPECT_EQ(toPage->other, window.address);
    EXPECT_TRUE(First<MetReply>(To(out, window)).has_value());
    out = Send(page, RelayRequest{guest.token, {8}});
    EXPECT_TRUE(First<RelayedReply>(To(out, window)).has_value());
    EXPECT_EQ(BytesTo(out, host.peer), 0u) << "nothing goes to the seat's old address";
    EXPECT_TRUE(First<RelayedReply>(To(Send(window, RelayRequest{host.token, {9}}), page)).has_value());
}

TEST_F(RoomTableTest, ARoomEndsAfterTenMinutesUnusedAndNotWhileInUse) {
    const Seated idle = Host(Udp(1, 5000));
    const Seated busy = Host(Udp(2, 5000));
    Guest(Udp(3, 5000), busy.code);
    // Twelve minutes in steps of ten seconds. The busy host stays often enough to hold its seat,
    // while the idle host sends nothing more and its room passes the ten minutes.
    for (int minute = 0; minute < 12; ++minute) {
        for (int s = 0; s < 6; ++s) {
            Send(busy.peer, StayRequest{busy.token, std::nullopt});
            Advance(10s);
        }
    }
    EXPECT_EQ(table->Rooms(), 1u);
    EXPECT_EQ(RefusalIn(To(Send(Udp(4, 1), WatchRoomRequest{idle.code}), Udp(4, 1))), RefusedReason::NoSuchRoom);
    EXPECT_TRUE(First<WatchingReply>(To(Send(Udp(4, 1), WatchRoomRequest{busy.code}), Udp(4, 1))).has_value());
    // With no seat left, it ends ten minutes after its last use.
    Advance(9min);
    EXPECT_EQ(table->Rooms(), 1u);
    Advance(61s);
    EXPECT_EQ(table->Rooms(), 0u);
}

TEST_F(RoomTableTest, RoomsAndJoinsAreLimitedPerAddress) {
    const Peer flood = Udp(1, 5000);
    // The port changes with each request and the machine does not, so the allowance must be
    // counted by address without the port for the next request to be refused.
    for (int i = 0; i < rules.roomsBurst; ++i)
        EXPECT_TRUE(First<RoomMadeReply>(To(Send(Udp(1, static_cast<uint16_t>(5000 + i)), MakeRoomRequest{}),
                                            Udp(1, static_cast<uint16_t>(5000 + i))))
                        .has_value());
    EXPECT_EQ(RefusalIn(To(Send(flood, MakeRoomRequest{}), flood)), RefusedReason::TooMany);
    // Another address is not held back by this one.
    EXPECT_TRUE(First<RoomMadeReply>(To(Send(Udp(2, 5000), MakeRoomRequest{}), Udp(2, 5000))).has_value());
    // One interval gives back one room, not the whole burst: the first request after it succeeds
    // and the second is refused again.
    Advance(rules.roomEvery);
    EXPECT_TRUE(First<RoomMadeReply>(To(Send(flood, MakeRoomRequest{}), flood)).has_value());
    EXPECT_EQ(RefusalIn(To(Send(flood, MakeRoomRequest{}), flood)), RefusedReason::TooMany);

    // Guessing codes: the wrong ones count too.
    const Peer guesser = Udp(3, 5000);
    RoomCode guess = *ParseRoomCode("AAAAAA");
    for (int i = 0; i < rules.joinsBurst; ++i)
        EXPECT_EQ(RefusalIn(To(Send(guesser, JoinRoomRequest{guess}), guesser)), RefusedReason::NoSuchRoom);
    // Watching draws on the same allowance as joining. After a burst of joins the very first watch
    // is refused as TooMany, before the table tells whether the code exists.
    EXPECT_EQ(RefusalIn(To(Send(guesser, WatchRoomRequest{guess}), guesser)), RefusedReason::TooMany);
    // The burst, one room from the second address and one after the wait. The refused requests
    // left no room behind.
    EXPECT_EQ(table->Rooms(), static_cast<size_t>(rules.roomsBurst + 2));

    // An IPv6 subscriber has a /64 to send from: all of it is one address.
    auto v6 = [](uint8_t subnet, uint8_t host) {
        Peer p;
        // The subnet is byte 7, the last of the eight that make up the /64, and the host is byte
        // 15. So v6(1, 0) and v6(1, 99) share an allowance, while v6(2, 1) has its own.
        p.address.ip = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, subnet, 0, 0, 0, 0, 0, 0, 0, host};
        p.address.port = 4000;
        return p;
    };
    for (int i = 0; i < rules.roomsBurst; ++i)
        EXPECT_TRUE(First<RoomMadeReply>(
                        To(Send(v6(1, static_cast<uint8_t>(i)), MakeRoomRequest{}), v6(1, static_cast<uint8_t>(i))))
                        .has_value());
    EXPECT_EQ(RefusalIn(To(Send(v6(1, 99), MakeRoomRequest{}), v6(1, 99))), RefusedReason::TooMany);
    EXPECT_TRUE(First<RoomMadeReply>(To(Send(v6(2, 1), MakeRoomRequest{}), v6(2, 1))).has_value());
}

TEST_F(RoomTableTest, EveryStoreIsBounded) {
    rules.maxStreamBytes = 2500;
    rules.maxWatchersPerRoom = 2;
    rules.maxRooms = 3;
    // The fixture's table was already made with the default rules, so it is made again with the
    // small ones.
    Make();
    const Seated host = Host(Udp(1, 5000));
    // The bound of 2500 is chosen against this size: two full pieces fit and a third does not.
    const std::vector<uint8_t> piece(kMaxPayloadBytes, 1);
    Send(host.peer, RecordRequest{host.token, 0, piece});
    Send(host.peer, RecordRequest{host.token, kMaxPayloadBytes, piece});
    EXPECT_EQ(RefusalIn(To(Send(host.peer, RecordRequest{host.token, 2 * kMaxPayloadBytes, piece}), host.peer)),
              RefusedReason::TooLong);
    EXPECT_EQ(table->StreamBytes(host.code), 2 * kMaxPayloadBytes);
    // All rooms' streams together are bounded too.
    {
        RoomRules shared = rules;
        shared.maxStreamBytesInAll = 3 * kMaxPayloadBytes;
        // A second table beside the fixture's. Send and Host speak to the fixture's own table, so
        // requests to this one go through Receive directly.
        RoomTable small(directory, shared, [](const std::string&) {});
        std::vector<Seated> hosts;
        for (uint8_t i = 1; i <= 2; ++i) {
            std::vector<Outgoing> out;
            small.Receive(Udp(i, 1), EncodeRoomMessage(MakeRoomRequest{}), now, out);
            const auto made = First<RoomMadeReply>(To(out, Udp(i, 1)));
            ASSERT_TRUE(made.has_value());
            hosts.push_back({Udp(i, 1), made->token, made->code});
        }
        auto record = [&](const Seated& h, uint32_t at) {
            std::vector<Outgoing> out;
            small.Receive(h.peer, EncodeRoomMessage(RecordRequest{h.token, at, piece}), now, out);
            return RefusalIn(To(out, h.peer));
        };
        EXPECT_FALSE(record(hosts[0], 0).has_value());
        EXPECT_FALSE(record(hosts[1], 0).has_value());
        EXPECT_FALSE(record(hosts[0], kMaxPayloadBytes).has_value());
        // The three pieces taken so far fill the common bound exactly. This host's own stream
        // would reach only two pieces, which the bound per room allows, so the refusal comes from
        // the total.
        EXPECT_EQ(record(hosts[1], kMaxPayloadBytes), RefusedReason::TooLong);
    }

    // A piece beyond the end leaves a gap: not taken.
    Send(host.peer, RecordRequest{host.token, 2 * kMaxPayloadBytes + 5, {1}});
    EXPECT_EQ(table->StreamBytes(host.code), 2 * kMaxPayloadBytes);

    Watcher(Udp(2, 1), host.code);
    Watcher(Udp(3, 1), host.code);
    EXPECT_EQ(RefusalIn(To(Send(Udp(4, 1), WatchRoomRequest{host.code}), Udp(4, 1))), RefusedReason::RoomFull);

    // With the first host's room these make three, the most the rules allow, so the next request
    // finds the server full. Each comes from a new address, which keeps the limit per address out
    // of it.
    Host(Udp(5, 1));
    Host(Udp(6, 1));
    EXPECT_EQ(RefusalIn(To(Send(Udp(7, 1), MakeRoomRequest{}), Udp(7, 1))), RefusedReason::ServerFull);

    // A relay past the bound is no message at all.
    std::vector<uint8_t> oversized = EncodeRoomMessage(RelayRequest{host.token, piece});
    oversized.push_back(1);
    EXPECT_TRUE(SendBytes(host.peer, oversized).empty());
}

// Whoever did not show it receives at its address is never answered with
// more than it sent: a forged sender gains nothing by reflecting off us.
TEST_F(RoomTableTest, NoAnswerToAnUnconfirmedAddressOutweighsItsRequest) {
    const Seated host = Host(Udp(1, 5000));
    const Peer victim = Udp(200, 53);
    RoomToken stranger{};
    stranger[3] = 9;
    RoomCode wrong = host.code;
    wrong[5] = wrong[5] == 'A' ? 'B' : 'A';
    const std::vector<std::vector<uint8_t>> requests = {
        EncodeRoomMessage(MakeRoomRequest{}),
        EncodeRoomMessage(JoinRoomRequest{wrong}),
        EncodeRoomMessage(WatchRoomRequest{host.code}),
        EncodeRoomMessage(StayRequest{stranger, std::nullopt}),
        EncodeRoomMessage(StayRequest{host.token, std::nullopt}),  // a seat's token, seen on the way
        EncodeRoomMessage(ReadRequest{stranger, 0}),
        EncodeRoomMessage(ByeRequest{host.token}),
        {0x01},
        std::vector<uint8_t>(1300, 0x05),
        EncodeRoomMessage(RoomMadeReply{}),
    };
    // All requests come from the same address and act on one table, so what an earlier one changed
    // still holds for the later ones.
    for (size_t i = 0; i < requests.size(); ++i) {
        const std::vector<Outgoing> out = SendBytes(victim, requests[i]);
        size_t total = 0;
        // Adds up what is sent to everyone, not only to the sender, so a request cannot set off a
        // larger answer towards someone else either.
        for (const Outgoing& o : out) total += o.bytes.size();
        EXPECT_LE(total, requests[i].size()) << "request " << i;
    }
    // A forged guest: nothing goes to it beyond its answer, nor to the host
    // until that guest shows it receives.
    const std::vector<uint8_t> join = EncodeRoomMessage(JoinRoomRequest{host.code});
    const std::vector<Outgoing> out = SendBytes(Udp(201, 53), join);
    EXPECT_LE(BytesTo(out, Udp(201, 53)), join.size());
    EXPECT_EQ(BytesTo(out, host.peer), 0u);
    // The forged guest holds a seat but has sent no stay, so even a large relay from the host
    // sends nothing to its address.
    EXPECT_EQ(BytesTo(Send(host.peer, RelayRequest{host.token, std::vector<uint8_t>(1000, 1)}), Udp(201, 53)), 0u);
}

TEST_F(RoomTableTest, ALineForRoomEventsAndRefusalsNeverTheTrafficNorASecret) {
    const Seated host = Host(Udp(1, 5000));
    const Seated guest = Guest(Udp(2, 6000), host.code);
    Send(guest.peer, StayRequest{guest.token, std::nullopt});
    log.clear();
    for (int i = 0; i < 50; ++i) Send(host.peer, RelayRequest{host.token, {'S', 'E', 'C', 'R', 'E', 'T'}});
    Send(host.peer, RecordRequest{host.token, 0, {'S', 'E', 'C', 'R', 'E', 'T'}});
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty log.
    EXPECT_TRUE(log.empty()) << log.front();
    Send(guest.peer, ByeRequest{guest.token});
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find(CodeText(host.code)), std::string::npos);
    EXPECT_NE(log[0].find("guest left"), std::string::npos);

    // A flood of refusals is told in a line a second, past the first few.
    log.clear();
    // All thousand arrive at the same moment, so the limit for one second covers them all. The
    // ports differ, which does not give a sender a fresh allowance of lines.
    for (int i = 0; i < 1000; ++i) SendBytes(Udp(9, static_cast<uint16_t>(i)), {0x42, 1, 2});
    EXPECT_EQ(log.size(), static_cast<size_t>(rules.refusalLinesPerSecond));
    Advance(1s);
    SendBytes(Udp(9, 1), {0x42});
    // Two lines are added: one with the number of refusals left untold and one for the new
    // refusal. With a limit of 5, say, the first would name 995.
    ASSERT_EQ(log.size(), static_cast<size_t>(rules.refusalLinesPerSecond) + 2);
    EXPECT_NE(log[rules.refusalLinesPerSecond].find(std::to_string(1000 - rules.refusalLinesPerSecond)),
              std::string::npos);
    for (const std::string& line : log) {
        EXPECT_EQ(line.find("SECRET"), std::string::npos);
        for (const RoomToken& t : {host.token, guest.token}) {
            static const char hex[] = "0123456789abcdef";
            std::string text;
            // Spells the token as lower-case hex, high half of each byte first, so 0x3f becomes
            // 3f.
            for (uint8_t b : t) text += {hex[b >> 4], hex[b & 15]};
            EXPECT_EQ(line.find(text), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace spaceduel
