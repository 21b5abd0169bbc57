#pragma once
// ENet over any carrier: ENet speaks to sockets on the loopback, one for
// each far machine, and the bridge passes their datagrams to and from the
// carrier. ENet still sees each caller at an address of its own, so its
// slots, its calls and the host's dropping of calls that never go through
// work as on its own socket.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/datagram_carrier.h"

namespace spaceduel {

class LoopbackBridge {
public:
    // `carrier` on one side, ENet's socket at loopback port `enetPort` on
    // the other. A bridge that takes strangers gives every new far address
    // a stand-in (the host's), else only those given by StandIn().
    LoopbackBridge(std::unique_ptr<DatagramCarrier> carrier, uint16_t enetPort, bool takesStrangers);
    ~LoopbackBridge();
    LoopbackBridge(const LoopbackBridge&) = delete;
    LoopbackBridge& operator=(const LoopbackBridge&) = delete;

    // The loopback port ENet reaches `far` at; nothing when no socket can
    // be had.
    std::optional<uint16_t> StandIn(const UdpAddress& far);
    // The far machine behind a stand-in's loopback port.
    std::optional<UdpAddress> FarOf(uint16_t standIn) const;
    // The stand-in at this loopback port is the partner's: never given up
    // for a newer caller.
    void Keep(uint16_t standIn);

    // Passes on what waits either way; nothing waits.
    void Pump();
    // Passes on only what the carrier brought, or only what ENet sent;
    // neither waits.
    void PassIn();
    void PassOut() { FromEnet(); }
    // Waits at most `waitMs` for the carrier, passing on what comes.
    void Wait(int waitMs);

    // Far machines given up for newer callers while every stand-in was taken.
    uint64_t GivenUp() const { return givenUp_; }

private:
    struct Far {
        UdpAddress address;
        int fd = -1;
        uint16_t port = 0;
        uint64_t lastHeard = 0;  // by the bridge's own count of datagrams
        bool kept = false;
    };
    void FromCarrier(const std::vector<CarriedDatagram>& got);
    void FromEnet();
    Far* Make(const UdpAddress& far);

    std::unique_ptr<DatagramCarrier> carrier_;
    uint16_t enetPort_;
    bool takesStrangers_;
    std::vector<Far> fars_;
    uint64_t heard_ = 0;
    uint64_t givenUp_ = 0;
};

}  // namespace spaceduel
