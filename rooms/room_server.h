#pragma once
// The room table on one event loop: a UDP socket and a WebSocket listener
// beside each other, and a tick a second. Each datagram and each binary
// WebSocket message is one room message; anything else is refused before
// the table sees it. A WebSocket client that sends nothing for a while, or
// reads so slowly that its queue grows past a bound, is dropped.

// Boost 1.74's coroutine header uses std::exchange without its header.
#include <utility>

#include <boost/asio.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "rooms/answer_addresses.h"
#include "rooms/room_table.h"

namespace spaceduel {

struct ServerOptions {
    std::string bind = "::";   // every address, IPv4 and IPv6
    std::string wsBind = "";   // the WebSocket port's, when not `bind` (a proxy's loopback)
    std::string wsProxy = "";  // a TLS proxy's address: its X-Forwarded-For is believed
    uint16_t udpPort = 0;      // 0: a free one (the tests)
    uint16_t wsPort = 0;
    std::chrono::steady_clock::duration wsSilentFor = std::chrono::seconds(30);
    std::chrono::steady_clock::duration wsHandshakeFor = std::chrono::seconds(5);
    size_t wsQueueBytes = 256 * 1024;
    size_t wsConnections = 10000;
    size_t wsConnectionsPerAddress = 16;
};

class RoomServer {
public:
    RoomServer(boost::asio::io_context& io, ServerOptions options, RoomDirectory& directory, RoomRules rules,
               RoomTable::Log log);
    ~RoomServer();

    uint16_t UdpPort() const;
    uint16_t WsPort() const;
    size_t Rooms() const { return table_.Rooms(); }
    size_t WsSessions() const { return sessions_.size(); }

private:
    class Session;
    struct UdpBatch;
    void ReceiveUdp();
    void AnswerFromWhereAsked();
    void Accept();
    void Tick();
    void Deliver(std::vector<Outgoing>& out);
    void Opened(const std::shared_ptr<Session>& s);
    void Gone(uint64_t id);
    size_t ConnectionsFrom(const std::array<uint8_t, 16>& ip) const;

    boost::asio::io_context& io_;
    ServerOptions options_;
    RoomTable table_;
    RoomTable::Log log_;
    boost::asio::ip::udp::socket udp_;
    bool udpV4_ = false;
    // Bound to every address: each reply names the one its client wrote to.
    bool answerFromAsked_ = false;
    AnswerAddresses answerFrom_{std::chrono::seconds(30), 1 << 18};
    std::optional<PublicAddress> proxy_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer tick_;
    std::unordered_map<uint64_t, std::shared_ptr<Session>> sessions_;
    uint64_t nextSession_ = 1;
    std::vector<Outgoing> out_;
    std::unique_ptr<UdpBatch> in_, out_batch_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace spaceduel
