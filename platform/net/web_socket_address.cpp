/*
 * Turns the text of a WebSocket address into its parts and back. Parsing goes from the outside in:
 * length, scheme, path, then host and port through ParseHostPort; the first thing wrong ends it
 * with one line in `error`.
 */
#include "platform/net/web_socket_address.h"

#include <algorithm>

#include "core/printable_text.h"
#include "platform/net/host_port.h"

namespace spaceduel {

namespace {

// Far past any real address: a setting this long is a mistake.
constexpr size_t kLongestAddress = 1024;

// What a request line carries unescaped: visible ASCII, and no fragment,
// which a WebSocket address never has.
bool PathSign(char c) { return c > ' ' && c < 0x7f && c != '#'; }

}  // namespace

std::optional<WebSocketAddress> ParseWebSocketAddress(std::string_view text, std::string& error) {
    const std::string wanted = "a WebSocket address (ws://HOST[:PORT]/PATH or wss://HOST[:PORT]/PATH) is wanted, not ";
    WebSocketAddress where;
    std::string_view rest;
    // Comes first so that an overlong text is never quoted back in a message. 1024 characters
    // still pass.
    if (text.size() > kLongestAddress) {
        error = "a WebSocket address is at most " + std::to_string(kLongestAddress) + " characters";
        return std::nullopt;
    }
    if (text.starts_with("wss://")) {
        where.secure = true;
        rest = text.substr(6);
    } else if (text.starts_with("ws://")) {
        rest = text.substr(5);
    } else {
        error = wanted + PrintableQuote(text);
        return std::nullopt;
    }
    // Of HOST:81/a the slash is at 7, so the authority is HOST:81 and the path /a. Without a slash
    // the whole rest is the authority and the path keeps its default "/".
    const size_t slash = rest.find('/');
    const std::string_view authority = rest.substr(0, slash);
    if (slash != std::string_view::npos) where.path = std::string(rest.substr(slash));
    // Bytes of 0x80 and above fail too, whether char is signed or not, so a path beyond ASCII must
    // come already escaped.
    if (!std::all_of(where.path.begin(), where.path.end(), PathSign)) {
        error = wanted + PrintableQuote(text) + ": its path has a space, a '#' or a sign a request cannot carry";
        return std::nullopt;
    }
    std::string why;
    const std::optional<HostPort> hostPort = ParseHostPort(authority, where.secure ? 443 : 80, why);
    if (!hostPort) {
        error = wanted + PrintableQuote(text) + ": " + why;
        return std::nullopt;
    }
    where.host = hostPort->host;
    where.port = hostPort->port;
    return where;
}

std::string WebSocketAddressText(const WebSocketAddress& where) {
    return std::string(where.secure ? "wss://" : "ws://") + HostPortText({where.host, where.port}) + where.path;
}

}  // namespace spaceduel
