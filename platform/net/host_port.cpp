/*
 * Splits the player's text into host and port text by its brackets and colons alone, then checks
 * the port as a number; the writer puts back the brackets the splitter took off.
 */
#include "platform/net/host_port.h"

#include <charconv>

#include "core/printable_text.h"

namespace spaceduel {

std::string SplitHostPort(std::string_view where, std::optional<std::string_view>& port) {
    port.reset();
    if (where.starts_with("[")) {
        const size_t close = where.find(']');
        if (close == std::string_view::npos) return "";
        if (close + 1 == where.size()) return std::string(where.substr(1, close - 1));
        if (where[close + 1] != ':') return "";
        // The port is a view into the caller's text, so it must not outlive it; "[::1]:" gives an
        // empty port, not none.
        port = where.substr(close + 2);
        return std::string(where.substr(1, close - 1));
    }
    const size_t colon = where.rfind(':');
    // Two different colons mean bare IPv6: in "::1" the first is at 0 and the last at 1, so
    // nothing is cut off.
    if (colon == std::string_view::npos || where.find(':') != colon)
        return std::string(where);  // a name, or IPv6 alone
    port = where.substr(colon + 1);
    return std::string(where.substr(0, colon));
}

std::optional<HostPort> ParseHostPort(std::string_view where, uint16_t defaultPort, std::string& error) {
    std::optional<std::string_view> portText;
    HostPort parsed{SplitHostPort(where, portText), defaultPort};
    if (parsed.host.empty() || where.starts_with("-")) {
        error = "a machine's name or address is wanted, not " + PrintableQuote(where);
        return std::nullopt;
    }
    if (portText) {
        int port = 0;
        const char* end = portText->data() + portText->size();
        const auto [stop, failed] = std::from_chars(portText->data(), end, port);
        // Parsing stops at the first non-digit, so "80x" leaves stop short of end; empty or
        // overflowing text sets failed.
        if (failed != std::errc() || stop != end || port < 1 || port > 65535) {
            error = "a port is a whole number from 1 to 65535, not " + PrintableQuote(*portText);
            return std::nullopt;
        }
        parsed.port = static_cast<uint16_t>(port);
    }
    return parsed;
}

std::string HostPortText(const HostPort& where) {
    // Without brackets, "::1" and port 80 would read back as the bare address "::1:80".
    const std::string host = where.host.find(':') != std::string::npos ? "[" + where.host + "]" : where.host;
    return host + ":" + std::to_string(where.port);
}

}  // namespace spaceduel
