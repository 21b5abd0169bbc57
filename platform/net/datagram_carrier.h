#pragma once
// What carries a network duel's datagrams between the two machines when
// ENet's own IPv4 socket cannot: a UDP socket of either family, or a room
// server's client (straight to the other player, or through the server's
// relay).

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace spaceduel {

// A far machine's UDP address; an IPv4 one is IPv4-mapped.
struct UdpAddress {
    std::array<uint8_t, 16> ip{};
    uint16_t port = 0;
    bool operator==(const UdpAddress&) const = default;
};
// No datagram of a duel is larger; a larger one is no one's, and dropped.
inline constexpr size_t kMaxDatagramBytes = 2048;

struct CarriedDatagram {
    UdpAddress from;
    std::vector<uint8_t> bytes;
};

class DatagramCarrier {
public:
    virtual ~DatagramCarrier() = default;
    // Sends at once, or drops: the link above sends again what matters.
    virtual void Send(const UdpAddress& to, std::span<const uint8_t> bytes) = 0;
    // What arrived, waiting at most `waitMs` for the first datagram.
    virtual std::vector<CarriedDatagram> Take(int waitMs) = 0;
    // The largest datagram it carries whole.
    virtual size_t MostBytes() const { return kMaxDatagramBytes; }
};

}  // namespace spaceduel
