#include "rooms/room_server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

#include "loopback_server.h"
#include "platform/net/room_client.h"

namespace spaceduel {
namespace {

using Clock = std::chrono::steady_clock;

std::unique_ptr<RoomClient> Client(const LoopbackServer& server) {
    std::string error;
    std::unique_ptr<RoomClient> c = RoomClient::Open("127.0.0.1", server.UdpPort(), error);
    EXPECT_TRUE(c) << error;
    return c;
}

// Services the clients, each staying twice a second, until `done` or the
// time is up.
bool PumpUntil(const std::vector<RoomClient*>& clients, const std::function<bool()>& done, int ms = 3000,
               const std::function<void(RoomClient&, const RoomMessage&)>& each = {}) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    auto nextStay = Clock::now();
    while (Clock::now() < end) {
        if (Clock::now() >= nextStay) {
            for (RoomClient* c : clients) c->Stay();
            nextStay = Clock::now() + std::chrono::milliseconds(500);
        }
        for (RoomClient* c : clients)
            for (const RoomMessage& m : c->Service(5))
                if (each) each(*c, m);
        if (done()) return true;
    }
    return done();
}

struct Pair {
    std::unique_ptr<RoomClient> host, guest;
};

Pair Meet(const LoopbackServer& server) {
    Pair p{Client(server), Client(server)};
    EXPECT_TRUE(p.host->MakeRoom(2000));
    p.host->Stay();
    EXPECT_TRUE(p.guest->Join(*p.host->Code(), 2000));
    EXPECT_TRUE(PumpUntil({p.host.get(), p.guest.get()}, [&] { return p.host->Other() && p.guest->Other(); }));
    return p;
}

// Relays `count` messages each way and counts what came through.
int RelayBothWays(Pair& p, int count) {
    int arrived = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t b[] = {static_cast<uint8_t>(i), 0x5a};
        p.host->Relay(b);
        p.guest->Relay(b);
    }
    PumpUntil(
        {p.host.get(), p.guest.get()}, [&] { return arrived == 2 * count; }, 3000,
        [&](RoomClient&, const RoomMessage& m) {
            if (const auto* r = std::get_if<RelayedReply>(&m); r && r->payload.size() == 2 && r->payload[1] == 0x5a)
                ++arrived;
        });
    return arrived;
}

TEST(RoomServer, TwoUdpClientsMeetTryEachOtherDirectlyAndRelay) {
    LoopbackServer server;
    Pair p = Meet(server);
    EXPECT_EQ(p.host->Other()->port, p.guest->LocalPort());
    EXPECT_EQ(p.guest->Other()->port, p.host->LocalPort());
    EXPECT_EQ(p.host->Other()->transport, Transport::Udp);

    // Straight to the address the server told: no server in between.
    const uint8_t hello[] = {'h', 'i'};
    p.host->SendDirect(*p.host->Other(), hello);
    p.guest->SendDirect(*p.guest->Other(), hello);
    std::vector<std::vector<uint8_t>> atHost, atGuest;
    PumpUntil({p.host.get(), p.guest.get()}, [&] {
        for (auto& d : p.host->TakeDirect()) atHost.push_back(d);
        for (auto& d : p.guest->TakeDirect()) atGuest.push_back(d);
        return !atHost.empty() && !atGuest.empty();
    });
    ASSERT_EQ(atHost.size(), 1u);
    ASSERT_EQ(atGuest.size(), 1u);
    EXPECT_EQ(atHost[0], std::vector<uint8_t>(hello, hello + 2));

    EXPECT_EQ(RelayBothWays(p, 50), 100);
    EXPECT_TRUE(server.Logged("joined by udp 127.0.0.1:" + std::to_string(p.guest->LocalPort())));
}

TEST(RoomServer, AWebSocketClientMeetsAUdpClient) {
    LoopbackServer server;
    WsClient page(server.WsPort());
    page.Send(MakeRoomRequest{});
    const std::optional<RoomMadeReply> made = page.Await<RoomMadeReply>(2000);
    ASSERT_TRUE(made.has_value());
    page.Send(StayRequest{made->token, std::nullopt});

    std::unique_ptr<RoomClient> window = Client(server);
    ASSERT_TRUE(window->Join(made->code, 2000));
    ASSERT_TRUE(PumpUntil({window.get()}, [&] { return window->Other().has_value(); }));
    EXPECT_EQ(window->Other()->transport, Transport::WebSocket) << "a page is always relayed";
    const std::optional<MetReply> met = page.Await<MetReply>(2000);
    ASSERT_TRUE(met.has_value());
    EXPECT_EQ(met->other.port, window->LocalPort());

    page.Send(RelayRequest{made->token, {1, 2, 3}});
    std::optional<RelayedReply> atWindow;
    PumpUntil(
        {window.get()}, [&] { return atWindow.has_value(); }, 2000,
        [&](RoomClient&, const RoomMessage& m) {
            if (const auto* r = std::get_if<RelayedReply>(&m)) atWindow = *r;
        });
    ASSERT_TRUE(atWindow.has_value());
    EXPECT_EQ(atWindow->payload, (std::vector<uint8_t>{1, 2, 3}));
    const uint8_t back[] = {9, 9};
    window->Relay(back);
    const std::optional<RelayedReply> atPage = page.Await<RelayedReply>(2000);
    ASSERT_TRUE(atPage.has_value());
    EXPECT_EQ(atPage->payload, (std::vector<uint8_t>{9, 9}));
}

// The host records in pieces, a few ahead of what the server has taken,
// and sends again from there when the server's word stops coming, as a
// player sends the agreed stream.
std::vector<uint8_t> RecordStream(RoomClient& host, size_t bytes, uint32_t from = 0) {
    std::mt19937 random(static_cast<unsigned>(bytes + from));
    std::vector<uint8_t> stream(bytes);
    for (uint8_t& b : stream) b = static_cast<uint8_t>(random());
    uint32_t held = from, sent = from;
    const uint32_t end = from + static_cast<uint32_t>(bytes);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    auto progress = Clock::now();
    while (held < end && Clock::now() < deadline) {
        if (sent < end && sent - held < 4800) {
            const size_t n = std::min<size_t>(300, end - sent);
            host.Record(sent, std::span(stream).subspan(sent - from, n));
            sent += static_cast<uint32_t>(n);
        }
        for (const RoomMessage& m : host.Service(sent < end ? 0 : 20))
            if (const auto* r = std::get_if<RecordedReply>(&m); r && r->size > held) {
                held = r->size;
                progress = Clock::now();
            }
        if (Clock::now() - progress > std::chrono::milliseconds(300)) {
            sent = held;
            progress = Clock::now();
        }
    }
    EXPECT_EQ(held, end);
    return stream;
}

// A watcher reads until it has `size` bytes, asking again from where it is.
std::vector<uint8_t> WatchUdp(RoomClient& watcher, std::vector<uint8_t>& seen, size_t size) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    auto nextRead = Clock::now();
    while (seen.size() < size && Clock::now() < deadline) {
        if (Clock::now() >= nextRead) {
            watcher.Read(static_cast<uint32_t>(seen.size()));
            nextRead = Clock::now() + std::chrono::milliseconds(100);
        }
        for (const RoomMessage& m : watcher.Service(10))
            if (const auto* s = std::get_if<StreamReply>(&m); s && s->offset == seen.size()) {
                seen.insert(seen.end(), s->bytes.begin(), s->bytes.end());
                nextRead = Clock::now();
            }
    }
    return seen;
}

TEST(RoomServer, ALateWatcherGetsTheWholeStreamThenFollowsLive) {
    LoopbackServer server;
    Pair p = Meet(server);
    std::vector<uint8_t> stream = RecordStream(*p.host, 40000);

    std::unique_ptr<RoomClient> watcher = Client(server);
    ASSERT_TRUE(watcher->Watch(*p.host->Code(), 2000));
    WsClient page(server.WsPort());
    page.Send(WatchRoomRequest{*p.host->Code()});
    const std::optional<WatchingReply> pageToken = page.Await<WatchingReply>(2000);
    ASSERT_TRUE(pageToken.has_value());

    std::vector<uint8_t> seen;
    EXPECT_EQ(WatchUdp(*watcher, seen, stream.size()), stream);

    // Live: what comes next reaches the watcher that caught up.
    const std::vector<uint8_t> more = RecordStream(*p.host, 5000, static_cast<uint32_t>(stream.size()));
    stream.insert(stream.end(), more.begin(), more.end());
    EXPECT_EQ(WatchUdp(*watcher, seen, stream.size()), stream);

    std::vector<uint8_t> atPage;
    while (atPage.size() < stream.size()) {
        page.Send(ReadRequest{pageToken->token, static_cast<uint32_t>(atPage.size())});
        const size_t before = atPage.size();
        for (std::optional<StreamReply> s; (s = page.Await<StreamReply>(300));) {
            if (s->offset == atPage.size()) atPage.insert(atPage.end(), s->bytes.begin(), s->bytes.end());
            if (atPage.size() == stream.size()) break;
        }
        if (atPage.size() == before) break;
    }
    EXPECT_EQ(atPage, stream);

    // A watcher sends nothing into the room.
    page.Send(RelayRequest{pageToken->token, {1}});
    const std::optional<RefusedReply> refused = page.Await<RefusedReply>(2000);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->reason, RefusedReason::NotYours);
}

TEST(RoomServer, HostileClientsLeaveARunningRoomUntouched) {
    ServerOptions options = LoopbackServer::Options();
    options.wsSilentFor = std::chrono::seconds(1);
    options.wsQueueBytes = 64 * 1024;
    LoopbackServer server(options);
    Pair p = Meet(server);
    RecordStream(*p.host, 20000);

    // Garbage, of every size up to past the largest datagram.
    {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(server.UdpPort());
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::mt19937 random(7);
        std::vector<uint8_t> junk(1500);
        for (int i = 0; i < 2000; ++i) {
            for (uint8_t& b : junk) b = static_cast<uint8_t>(random());
            ::sendto(fd, junk.data(), 1 + random() % junk.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        }
        ::close(fd);
    }
    // A flood of room requests from one address.
    std::unique_ptr<RoomClient> flood = Client(server);
    const size_t roomsBefore = server.Rooms();
    int refusedTooMany = 0;
    for (int i = 0; i < 100; ++i) {
        flood->MakeRoom(200);
        if (flood->Refusal() == RefusedReason::TooMany) ++refusedTooMany;
    }
    EXPECT_LE(server.Rooms(), roomsBefore + static_cast<size_t>(RoomRules{}.roomsBurst + 1));
    EXPECT_GE(refusedTooMany, 90);

    // Oversized frames and text over WebSocket.
    WsClient oversized(server.WsPort());
    oversized.SendBytes(std::vector<uint8_t>(5000, 0x05));
    EXPECT_FALSE(oversized.Receive(2000).has_value());
    EXPECT_TRUE(oversized.Closed());
    WsClient text(server.WsPort());
    text.SendText("hello");
    EXPECT_FALSE(text.Receive(2000).has_value());
    EXPECT_TRUE(text.Closed());

    // One that never reads, though it asks for the stream again and again.
    WsClient slow(server.WsPort(), 2048);
    slow.Send(WatchRoomRequest{*p.host->Code()});
    const std::optional<WatchingReply> slowToken = slow.Await<WatchingReply>(2000);
    ASSERT_TRUE(slowToken.has_value());
    for (int i = 0; i < 2000 && !server.Logged("reads too slowly"); ++i) slow.Send(ReadRequest{slowToken->token, 0});
    EXPECT_TRUE(server.AwaitLogged("reads too slowly", 2000));

    // One that says nothing at all.
    WsClient silent(server.WsPort());
    EXPECT_FALSE(silent.Receive(4000).has_value());
    EXPECT_TRUE(silent.Closed());
    EXPECT_TRUE(server.Logged("silent for too long"));
    EXPECT_TRUE(server.Logged("a message past the bound"));
    EXPECT_TRUE(server.Logged("a text message"));

    // The room plays on as before.
    EXPECT_EQ(RelayBothWays(p, 100), 200);
    std::unique_ptr<RoomClient> watcher = Client(server);
    ASSERT_TRUE(watcher->Watch(*p.host->Code(), 2000));
    std::vector<uint8_t> seen;
    EXPECT_EQ(WatchUdp(*watcher, seen, 20000).size(), 20000u);
}

// Behind a TLS proxy every page comes from the proxy: the address it
// forwards for is the one that counts, and only from the proxy.
TEST(RoomServer, BehindATrustedProxyThePagesOwnAddressCounts) {
    ServerOptions options = LoopbackServer::Options();
    options.wsProxy = "127.0.0.1";
    options.wsConnectionsPerAddress = 2;
    LoopbackServer behind(options);
    WsClient first(behind.WsPort(), 0, "10.1.1.1, 203.0.113.9");
    first.Send(MakeRoomRequest{});
    ASSERT_TRUE(first.Await<RoomMadeReply>(2000).has_value());
    EXPECT_TRUE(behind.Logged("made by ws 203.0.113.9:"));
    WsClient second(behind.WsPort(), 0, "203.0.113.9");
    WsClient third(behind.WsPort(), 0, "203.0.113.9");
    EXPECT_FALSE(third.Receive(2000).has_value());
    EXPECT_TRUE(third.Closed());
    EXPECT_TRUE(behind.Logged("dropped ws 203.0.113.9:"));
    WsClient elsewhere(behind.WsPort(), 0, "198.51.100.7");
    elsewhere.Send(MakeRoomRequest{});
    EXPECT_TRUE(elsewhere.Await<RoomMadeReply>(2000).has_value());
    WsClient forged(behind.WsPort(), 0, "not an address");
    EXPECT_FALSE(forged.Receive(2000).has_value());
    EXPECT_TRUE(forged.Closed());

    // Without a trusted proxy, the header is anybody's word: not taken.
    LoopbackServer open;
    WsClient claims(open.WsPort(), 0, "203.0.113.9");
    claims.Send(MakeRoomRequest{});
    ASSERT_TRUE(claims.Await<RoomMadeReply>(2000).has_value());
    EXPECT_TRUE(open.Logged("made by ws 127.0.0.1:"));
    EXPECT_FALSE(open.Logged("203.0.113.9"));
}

TEST(RoomServer, ASeatComesBackOnANewSocketWithItsToken) {
    LoopbackServer server;
    Pair p = Meet(server);
    const uint16_t before = p.guest->LocalPort();
    ASSERT_TRUE(p.guest->Rebind());
    ASSERT_NE(p.guest->LocalPort(), before);
    // Its stay draws a proof for the new address, which the client shows
    // at once; then the host is told where the guest is now.
    EXPECT_TRUE(PumpUntil({p.host.get(), p.guest.get()},
                          [&] { return p.host->Other() && p.host->Other()->port == p.guest->LocalPort(); }));
    EXPECT_EQ(RelayBothWays(p, 20), 40);
    EXPECT_TRUE(server.Logged("the guest is back from udp 127.0.0.1:" + std::to_string(p.guest->LocalPort())));
}

// A bare UDP client that sees which address each reply comes from.
class Datagrams {
public:
    explicit Datagrams(int family) : fd_(::socket(family, SOCK_DGRAM | SOCK_NONBLOCK, 0)) {}
    ~Datagrams() { ::close(fd_); }
    Datagrams(const Datagrams&) = delete;
    Datagrams& operator=(const Datagrams&) = delete;

    void Send(const boost::asio::ip::udp::endpoint& to, const RoomMessage& m) {
        const std::vector<uint8_t> bytes = EncodeRoomMessage(m);
        ::sendto(fd_, bytes.data(), bytes.size(), 0, to.data(), static_cast<socklen_t>(to.size()));
    }
    // What came within `ms`, and from where.
    std::vector<std::pair<boost::asio::ip::address, RoomMessage>> Take(int ms) {
        std::vector<std::pair<boost::asio::ip::address, RoomMessage>> got;
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            uint8_t buffer[kMaxRoomMessageBytes];
            boost::asio::ip::udp::endpoint from;
            socklen_t size = static_cast<socklen_t>(from.capacity());
            const ssize_t n = ::recvfrom(fd_, buffer, sizeof buffer, 0, from.data(), &size);
            if (n < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            from.resize(size);
            if (auto m = DecodeRoomMessage({buffer, static_cast<size_t>(n)})) got.emplace_back(from.address(), *m);
        }
        return got;
    }

private:
    int fd_;
};

template <typename T>
std::optional<T> Find(const std::vector<std::pair<boost::asio::ip::address, RoomMessage>>& got) {
    for (const auto& [from, m] : got)
        if (const T* t = std::get_if<T>(&m)) return *t;
    return std::nullopt;
}

// A host and a guest that write to two different addresses of one machine
// hear everything from the address each wrote to: its own replies, and
// what the other seat's datagrams make the server send it.
void EachHearsTheAddressItWroteTo(const std::string& bind, int family, const std::string& hostTo,
                                  const std::string& guestTo) {
    ServerOptions options = LoopbackServer::Options();
    options.bind = bind;
    LoopbackServer server(options);
    const boost::asio::ip::udp::endpoint toHost(boost::asio::ip::make_address(hostTo), server.UdpPort());
    const boost::asio::ip::udp::endpoint toGuest(boost::asio::ip::make_address(guestTo), server.UdpPort());
    Datagrams host(family), guest(family);
    std::vector<std::pair<boost::asio::ip::address, RoomMessage>> atHost, atGuest;
    const auto take = [&] {
        for (auto& r : host.Take(100)) atHost.push_back(r);
        for (auto& r : guest.Take(100)) atGuest.push_back(r);
    };

    host.Send(toHost, MakeRoomRequest{});
    take();
    const std::optional<RoomMadeReply> made = Find<RoomMadeReply>(atHost);
    ASSERT_TRUE(made) << "no room for a host writing to " << hostTo;
    host.Send(toHost, StayRequest{made->token, std::nullopt});
    guest.Send(toGuest, JoinRoomRequest{made->code});
    take();
    const std::optional<JoinedReply> joined = Find<JoinedReply>(atGuest);
    ASSERT_TRUE(joined) << "no seat for a guest writing to " << guestTo;
    guest.Send(toGuest, StayRequest{joined->token, std::nullopt});
    host.Send(toHost, StayRequest{made->token, std::nullopt});
    take();
    guest.Send(toGuest, RelayRequest{joined->token, {'t', 'o', 'h'}});
    host.Send(toHost, RelayRequest{made->token, {'t', 'o', 'g'}});
    take();
    EXPECT_TRUE(Find<MetReply>(atHost));
    EXPECT_TRUE(Find<RelayedReply>(atHost)) << "the guest's relayed message did not reach the host";
    EXPECT_TRUE(Find<RelayedReply>(atGuest)) << "the host's relayed message did not reach the guest";
    for (const auto& [from, m] : atHost) EXPECT_EQ(from.to_string(), hostTo) << "a message to the host, kind " << m.index();
    for (const auto& [from, m] : atGuest) EXPECT_EQ(from.to_string(), guestTo) << "a message to the guest, kind " << m.index();
}

TEST(RoomServer, OnEveryAddressEachClientHearsTheOneItWroteTo) {
    // Every 127/8 address reaches the loopback.
    for (const char* bind : {"0.0.0.0", "::"}) {
        SCOPED_TRACE(bind);
        EachHearsTheAddressItWroteTo(bind, AF_INET, "127.0.0.2", "127.0.0.3");
    }
}

TEST(RoomServer, OnEveryAddressEachIPv6ClientHearsTheOneItWroteTo) {
    // A second IPv6 address on the loopback of a network of the test's own,
    // made on a thread of its own: the rest of the tests keep theirs.
    std::thread inOwnNetwork([] {
        if (::unshare(CLONE_NEWNET) != 0) {
            ADD_FAILURE() << "cannot make a network namespace (the test needs root): " << std::strerror(errno);
            return;
        }
        if (std::system("ip link set lo up && ip addr add fd5d::2/128 dev lo") != 0) {
            ADD_FAILURE() << "cannot give the namespace's loopback a second IPv6 address";
            return;
        }
        EachHearsTheAddressItWroteTo("::", AF_INET6, "::1", "fd5d::2");
        EachHearsTheAddressItWroteTo("::", AF_INET6, "fd5d::2", "::1");
    });
    inOwnNetwork.join();
}

}  // namespace
}  // namespace spaceduel
