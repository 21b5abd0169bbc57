#include "rooms/embedded_rooms.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <thread>
#include <utility>

#include "platform/net/room_message.h"
#include "rooms/room_server.h"

namespace spaceduel {

struct EmbeddedRooms::Loop {
    boost::asio::io_context io{1};
    LocalDirectory directory;
    std::unique_ptr<RoomServer> server;
    std::thread thread;
};

std::unique_ptr<EmbeddedRooms> EmbeddedRooms::Start(uint16_t port, Log log, std::string& error) {
    auto loop = std::make_unique<Loop>();
    ServerOptions options;
    // The pages' port is as far from the rooms' as their defaults are,
    // where it is free: a window in the other seat of a page looks there.
    const uint16_t next = port == 0 ? 0 : static_cast<uint16_t>(port + kDefaultRoomWebSocketPort - kDefaultRoomPort);
    for (const auto& [udp, ws] : {std::pair{port, next}, std::pair{port, uint16_t{0}}, std::pair{uint16_t{0}, uint16_t{0}}}) {
        options.udpPort = udp;
        options.wsPort = ws;
        try {
            loop->server = std::make_unique<RoomServer>(loop->io, options, loop->directory, RoomRules{}, log);
            break;
        } catch (const std::exception& e) {
            error = std::string("cannot start the game's own room server: ") + e.what();
        }
    }
    if (!loop->server) return nullptr;
    // The loop runs until it is stopped, with or without work.
    Loop* running = loop.get();
    loop->thread = std::thread([running] {
        auto work = boost::asio::make_work_guard(running->io);
        running->io.run();
    });
    return std::unique_ptr<EmbeddedRooms>(new EmbeddedRooms(std::move(loop)));
}

EmbeddedRooms::EmbeddedRooms(std::unique_ptr<Loop> loop) : loop_(std::move(loop)) {}

EmbeddedRooms::~EmbeddedRooms() {
    loop_->io.stop();
    loop_->thread.join();
    // The server's sockets close on the thread that is left.
    loop_->server.reset();
}

uint16_t EmbeddedRooms::Port() const { return loop_->server->UdpPort(); }

uint16_t EmbeddedRooms::WsPort() const { return loop_->server->WsPort(); }

std::string EmbeddedRooms::Address() const {
    std::string host = "127.0.0.1";
    ifaddrs* all = nullptr;
    if (::getifaddrs(&all) == 0) {
        for (const ifaddrs* a = all; a != nullptr; a = a->ifa_next) {
            if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
            if ((a->ifa_flags & IFF_UP) == 0 || (a->ifa_flags & IFF_LOOPBACK) != 0) continue;
            char text[INET_ADDRSTRLEN];
            const auto* four = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
            if (::inet_ntop(AF_INET, &four->sin_addr, text, sizeof text) != nullptr) {
                host = text;
                break;
            }
        }
        ::freeifaddrs(all);
    }
    return host + ":" + std::to_string(Port());
}

}  // namespace spaceduel
