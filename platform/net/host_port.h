#pragma once
// A machine's address as a player writes it: HOST, HOST:PORT, [ADDRESS] or
// [ADDRESS]:PORT, where HOST is a name or a numeric address of either
// family; an IPv6 address has colons of its own, so it is bracketed when a
// port follows (a bare one, ::1, has no port).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace spaceduel {

struct HostPort {
    std::string host;  // without brackets
    uint16_t port = 0;
    bool operator==(const HostPort&) const = default;
};

// The host, and the port's text when one is written after it; an empty
// host when the brackets do not close or something else follows them.
std::string SplitHostPort(std::string_view where, std::optional<std::string_view>& port);

// The address with `defaultPort` where none is written; nothing, and one
// line in `error`, for no host, a host starting with '-', or a port that is
// not a whole number from 1 to 65535.
std::optional<HostPort> ParseHostPort(std::string_view where, uint16_t defaultPort, std::string& error);

// As it is written again: HOST:PORT, or [ADDRESS]:PORT for IPv6.
std::string HostPortText(const HostPort& where);

}  // namespace spaceduel
