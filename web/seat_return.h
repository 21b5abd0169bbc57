#pragma once
// The page's way back into its seat: when its WebSocket to the room server
// drops during a duel, or stops answering, a new one is opened every
// second and the duel's link goes on there with the seat's token, until
// the server no longer keeps the seat. The duel waits meanwhile, as it
// waits for a friend whose line is slow.

#include <memory>
#include <string>

#include "platform/net/relay_link.h"
#include "platform/net/web_socket_channel.h"

namespace spaceduel {

class SeatReturn {
public:
    // The connection to `url` the duel starts on.
    SeatReturn(std::string url, std::unique_ptr<WebSocketChannel> first);

    // The connection the duel is on now.
    RoomChannel& Channel() { return *channel_; }
    // At every wait of the duel: a dropped `relay` gets a new connection.
    void Look(RelayLink& relay);

private:
    std::string url_;
    std::unique_ptr<WebSocketChannel> channel_;
    double nextTryMs_ = 0;
};

}  // namespace spaceduel
