#pragma once
// Where a window reaches a room server's WebSocket port, written as a page
// names its server: ws://HOST[:PORT][/PATH] or wss://HOST[:PORT][/PATH]
// (wss:// through a proxy that holds the server's certificate). HOST is a
// name, a numeric address, or an IPv6 address in brackets.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace spaceduel {

struct WebSocketAddress {
    bool secure = false;  // wss://
    std::string host;     // without brackets
    uint16_t port = 0;    // 80 for ws://, 443 for wss:// when none is written
    std::string path = "/";
    bool operator==(const WebSocketAddress&) const = default;
};

// Nothing, and one line in `error`, for another scheme, a bad host or
// port, or a path with a space, a control character or a '#'.
std::optional<WebSocketAddress> ParseWebSocketAddress(std::string_view text, std::string& error);

// As it is written again, the port always shown.
std::string WebSocketAddressText(const WebSocketAddress& where);

}  // namespace spaceduel
