#pragma once
// A network duel's datagrams over one UDP socket that speaks both IPv4 and
// IPv6: the host's listens on its port of every address of either family,
// the guest's calls from a port of the system's choice.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/datagram_carrier.h"

namespace spaceduel {

class UdpCarrier : public DatagramCarrier {
public:
    // On `port` (0: any free one); nothing and one line in `error` when the
    // port is taken, by any program, or no socket can be made.
    static std::unique_ptr<UdpCarrier> Open(uint16_t port, std::string& error);
    ~UdpCarrier() override;
    UdpCarrier(const UdpCarrier&) = delete;
    UdpCarrier& operator=(const UdpCarrier&) = delete;

    void Send(const UdpAddress& to, std::span<const uint8_t> bytes) override;
    std::vector<CarriedDatagram> Take(int waitMs) override;

private:
    UdpCarrier(int fd, bool sixes) : fd_(fd), sixes_(sixes) {}
    int fd_;
    bool sixes_;  // an IPv6 socket; else IPv4 only (a machine without IPv6)
};

// The address of `host` (a name, or a numeric address of either family) at
// `port`; nothing and one line in `error` when it cannot be found.
std::optional<UdpAddress> FindMachine(const std::string& host, uint16_t port, std::string& error);

}  // namespace spaceduel
