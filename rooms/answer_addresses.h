#pragma once
// Which of this machine's addresses each UDP client last wrote to, so that
// everything the server sends it leaves from that address: on a machine
// with several, a reply from another one would not pass the client's
// router. A client forgotten (silent for longer than a seat is held), or
// never kept because the table is full under a flood, is answered from
// the address the system picks.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "platform/net/room_message.h"

namespace spaceduel {

class AnswerAddresses {
public:
    using Clock = std::chrono::steady_clock;
    // An address as IPv6 bytes, IPv4 ones mapped.
    using Ip = std::array<uint8_t, 16>;

    AnswerAddresses(Clock::duration keptFor, size_t maxClients) : keptFor_(keptFor), maxClients_(maxClients) {}

    // `client` wrote to this machine's `local` address.
    void Heard(const PublicAddress& client, const Ip& local, Clock::time_point now);
    // Where what goes to `client` leaves from, if it is known.
    std::optional<Ip> For(const PublicAddress& client) const;
    void Forget(Clock::time_point now);
    size_t Clients() const { return clients_.size(); }

private:
    struct ClientHash {
        size_t operator()(const PublicAddress& a) const;
    };
    struct Asked {
        Ip local;
        Clock::time_point heard;
    };
    Clock::duration keptFor_;
    size_t maxClients_;
    std::unordered_map<PublicAddress, Asked, ClientHash> clients_;
};

}  // namespace spaceduel
