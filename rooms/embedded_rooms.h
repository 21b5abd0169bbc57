#pragma once
// The game's own room server, for a LAN party: the rooms on an event loop
// of their own thread, for as long as the run that started them lasts.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace spaceduel {

class EmbeddedRooms {
public:
    using Log = std::function<void(const std::string&)>;
    // Rooms on UDP port `port` of every address (a free port when that one
    // is taken), WebSocket on the port after it (again, a free one when
    // taken); each room event to `log`.
    // Nothing, and one line in `error`, when no port can be had.
    static std::unique_ptr<EmbeddedRooms> Start(uint16_t port, Log log, std::string& error);
    ~EmbeddedRooms();
    EmbeddedRooms(const EmbeddedRooms&) = delete;
    EmbeddedRooms& operator=(const EmbeddedRooms&) = delete;

    uint16_t Port() const;
    // The WebSocket port, the pages'.
    uint16_t WsPort() const;
    // How the other machines of the network reach it, HOST:PORT: this
    // machine's first IPv4 address that is not the loopback's (the
    // loopback's when it has none).
    std::string Address() const;

private:
    struct Loop;
    explicit EmbeddedRooms(std::unique_ptr<Loop> loop);
    std::unique_ptr<Loop> loop_;
};

}  // namespace spaceduel
