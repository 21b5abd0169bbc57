#pragma once
// The window's connection to the room server's WebSocket port, as a page
// has it: binary messages, one room message each, so a window's seat can
// speak to a page through the same relay. Over wss:// (a TLS proxy in
// front of the port) the server's certificate must be signed by a CA the
// machine trusts, or by the deployment's own CA file, and name the host;
// a certificate refused ends the connection with a line saying why. It runs on no thread of its own:
// its work is done while the game looks (Take, Wait), and what is sent
// before the connection is open goes once it opens. Nothing the server
// sends is taken past a room message's bound, and a flood or a text
// message ends the connection with a line.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/room_channel.h"
#include "platform/net/web_socket_address.h"

namespace spaceduel {

class NativeWebSocketChannel : public RoomChannel {
public:
    // A connection to `where` on its way, trusting the certificates in
    // `caFile` too when it names one; a bad name, a refused connection or
    // certificate, or a CA file that cannot be read closes it with its line.
    static std::unique_ptr<NativeWebSocketChannel> Open(const WebSocketAddress& where, const std::string& caFile);
    // ws://host:port/
    static std::unique_ptr<NativeWebSocketChannel> Open(const std::string& host, uint16_t port);
    ~NativeWebSocketChannel() override;
    NativeWebSocketChannel(const NativeWebSocketChannel&) = delete;
    NativeWebSocketChannel& operator=(const NativeWebSocketChannel&) = delete;

    void Send(std::span<const uint8_t> message) override;
    std::vector<std::vector<uint8_t>> Take() override;
    bool Closed() const override;
    const std::string& Failure() const override;
    void Close() override;
    int64_t NowNs() const override;

    bool IsOpen() const;
    // Does the connection's work for at most `ms`, less once a message
    // has arrived or the connection closed.
    void Wait(int ms);

private:
    struct Connection;
    explicit NativeWebSocketChannel(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> c_;
};

}  // namespace spaceduel
