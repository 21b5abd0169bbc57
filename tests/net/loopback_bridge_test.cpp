/*
 * Tests the bridge that gives each far machine its own loopback port in front of ENet, then
 * address lookup and the real UDP carrier. In the bridge tests, datagrams queued in `incoming`
 * pass through an in-memory carrier when `Pump` runs and come out at a real loopback socket
 * playing ENet; answers sent from that socket need another `Pump` before they show up in `sent`.
 * The last two tests leave the bridge out and use the system's resolver and real sockets.
 */
#include "platform/net/loopback_bridge.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <string>

#include "platform/net/udp_carrier.h"

namespace spaceduel {
namespace {

// A carrier in memory: what the far machines sent waits in `incoming`,
// what went out to them lands in `sent`.
class MemoryCarrier : public DatagramCarrier {
public:
    // Both containers are borrowed from the fixture, so a test can queue and inspect datagrams
    // after the bridge has taken ownership of the carrier.
    std::deque<CarriedDatagram>* incoming;
    std::vector<CarriedDatagram>* sent;
    MemoryCarrier(std::deque<CarriedDatagram>* in, std::vector<CarriedDatagram>* out) : incoming(in), sent(out) {}
    void Send(const UdpAddress& to, std::span<const uint8_t> bytes) override {
        // The address field of a carried datagram is called `from`, but in `sent` it holds the
        // destination. That is why tests compare `sent[0].from` with the machine being answered.
        sent->push_back({to, {bytes.begin(), bytes.end()}});
    }
    // Hands over the whole queue and empties it, so a later `Pump` sees only what was queued
    // since. The wait argument is ignored: nothing can arrive during the call.
    std::vector<CarriedDatagram> Take(int) override {
        std::vector<CarriedDatagram> got(incoming->begin(), incoming->end());
        incoming->clear();
        return got;
    }
};

// ENet's place: a socket on the loopback.
struct EnetStandIn {
    // Non-blocking, because `Take` reads until the socket has nothing left; a blocking socket
    // would hang there after the last datagram.
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    uint16_t port = 0;
    EnetStandIn() {
        // The port stays zero, so the system picks a free one; `getsockname` then reads it back
        // for the bridge to aim at.
        sockaddr_in me{};
        me.sin_family = AF_INET;
        me.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof me;
        ::bind(fd, reinterpret_cast<sockaddr*>(&me), sizeof me);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&me), &n);
        port = ntohs(me.sin_port);
    }
    ~EnetStandIn() { ::close(fd); }
    // Every datagram that waits: the loopback port it came from, and its bytes.
    std::vector<std::pair<uint16_t, std::string>> Take() {
        std::vector<std::pair<uint16_t, std::string>> got;
        // Waits up to 100 ms for the first datagram only. When none comes, the loop ends at its
        // first read and the result is empty.
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, 100);
        char buffer[2048];
        for (;;) {
            sockaddr_in from{};
            socklen_t n = sizeof from;
            const ssize_t size = ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &n);
            // An empty datagram gives size 0 and is kept as an empty string; only a negative
            // result, such as an empty queue, ends the loop.
            if (size < 0) break;
            got.push_back({ntohs(from.sin_port), std::string(buffer, static_cast<size_t>(size))});
        }
        return got;
    }
    void SendTo(uint16_t standIn, const std::string& bytes) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(standIn);
        ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
};

UdpAddress Far(uint16_t port) {
    UdpAddress a;
    a.ip[15] = 1;  // ::1
    a.port = port;
    return a;
}

CarriedDatagram From(uint16_t port, const std::string& bytes) { return {Far(port), {bytes.begin(), bytes.end()}}; }

struct BridgeTest : ::testing::Test {
    std::deque<CarriedDatagram> incoming;
    std::vector<CarriedDatagram> sent;
    EnetStandIn enet;
    // The bridge has to be destroyed before the fixture, since its carrier points into `incoming`
    // and `sent`. Each test holds it in a local variable, which ensures that.
    std::unique_ptr<LoopbackBridge> Bridge(bool strangers) {
        return std::make_unique<LoopbackBridge>(std::make_unique<MemoryCarrier>(&incoming, &sent), enet.port,
                                                strangers);
    }
};

TEST_F(BridgeTest, EachFarMachineReachesEnetFromItsOwnPortAndIsAnsweredThere) {
    auto bridge = Bridge(true);
    // Port 5000 appears twice around 5001, so the first and third datagrams must share a loopback
    // port while the second gets another.
    incoming = {From(5000, "one"), From(5001, "two"), From(5000, "three")};
    bridge->Pump();
    const auto got = enet.Take();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].second, "one");
    EXPECT_EQ(got[2].second, "three");
    EXPECT_EQ(got[0].first, got[2].first);
    EXPECT_NE(got[0].first, got[1].first);
    EXPECT_EQ(bridge->FarOf(got[1].first), Far(5001));

    // Answering to the second caller's loopback port must lead back to 5001, and to no one else.
    enet.SendTo(got[1].first, "answer");
    bridge->Pump();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].from, Far(5001));
    EXPECT_EQ(std::string(sent[0].bytes.begin(), sent[0].bytes.end()), "answer");
}

TEST_F(BridgeTest, WithoutStrangersOnlyTheGivenMachineGetsIn) {
    auto bridge = Bridge(false);
    const std::optional<uint16_t> standIn = bridge->StandIn(Far(6000));
    ASSERT_TRUE(standIn);
    incoming = {From(6001, "stranger"), From(6000, "partner")};
    bridge->Pump();
    const auto got = enet.Take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], std::make_pair(*standIn, std::string("partner")));
}

TEST_F(BridgeTest, AFloodOfCallersGivesUpTheOldestButNeverThePartner) {
    auto bridge = Bridge(true);
    incoming = {From(7000, "partner")};
    bridge->Pump();
    const uint16_t partner = enet.Take().at(0).first;
    // Must come before the flood: the partner called first, so it would otherwise be the oldest
    // and the first to be given up.
    bridge->Keep(partner);
    // 300 distinct callers, ports 8000 to 8299, all handled by a single `Pump`.
    for (uint16_t p = 8000; p < 8300; ++p) incoming.push_back(From(p, "call"));
    bridge->Pump();
    // Clears the flood out of the socket, so that the last `Take` finds only "still here".
    enet.Take();
    EXPECT_GT(bridge->GivenUp(), 0u);
    EXPECT_EQ(bridge->FarOf(partner), Far(7000));
    incoming = {From(7000, "still here")};
    bridge->Pump();
    const auto got = enet.Take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, partner);
}

TEST(FindMachine, NumericAddressesOfEitherFamilyAndNames) {
    std::string error;
    const std::optional<UdpAddress> six = FindMachine("::1", 47474, error);
    ASSERT_TRUE(six);
    EXPECT_EQ(*six, Far(47474));
    const std::optional<UdpAddress> four = FindMachine("127.0.0.1", 5, error);
    ASSERT_TRUE(four);
    const std::array<uint8_t, 16> mapped = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 1};
    EXPECT_EQ(four->ip, mapped);
    EXPECT_EQ(four->port, 5);
    EXPECT_TRUE(FindMachine("localhost", 5, error));
    // The `.invalid` ending is reserved and never names a real host, so the lookup has to fail.
    EXPECT_FALSE(FindMachine("no-such-machine.invalid", 5, error));
    EXPECT_NE(error.find("cannot find the machine 'no-such-machine.invalid'"), std::string::npos) << error;
}

TEST(UdpCarrier, ATakenPortIsRefusedAndDatagramsPassBothFamilies) {
    std::string error;
    std::unique_ptr<UdpCarrier> guest = UdpCarrier::Open(0, error);
    ASSERT_TRUE(guest) << error;
    // Another program's socket on IPv4 alone holds the port for both families.
    sockaddr_in me{};
    // Address and port are left zero: the probe binds every IPv4 interface on a port the system
    // chooses.
    me.sin_family = AF_INET;
    socklen_t n = sizeof me;
    const int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
    ::bind(probe, reinterpret_cast<sockaddr*>(&me), sizeof me);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&me), &n);
    const uint16_t port = ntohs(me.sin_port);
    EXPECT_FALSE(UdpCarrier::Open(port, error));
    EXPECT_NE(error.find("cannot listen on port " + std::to_string(port)), std::string::npos) << error;
    ::close(probe);
    // The same port must open once the probe is closed, which shows that the refusal came from the
    // probe holding it.
    std::unique_ptr<UdpCarrier> listening = UdpCarrier::Open(port, error);
    ASSERT_TRUE(listening) << error;
    for (const char* name : {"::1", "127.0.0.1"}) {
        const std::vector<uint8_t> hello = {1, 2, 3};
        guest->Send(*FindMachine(name, port, error), hello);
        const std::vector<CarriedDatagram> got = listening->Take(1000);
        ASSERT_EQ(got.size(), 1u) << name;
        EXPECT_EQ(got[0].bytes, hello);
        // Replies to the address the datagram arrived with, so that address must be usable for
        // sending in both families.
        listening->Send(got[0].from, hello);
        EXPECT_EQ(guest->Take(1000).size(), 1u) << name;
    }
}

}  // namespace
}  // namespace spaceduel
