/*
 * Carries datagrams over one non-blocking UDP socket and keeps addresses in a single 16-byte form,
 * with IPv4 ones written as IPv4-mapped IPv6. Open prefers an IPv6 socket that also takes IPv4 and
 * falls back to plain IPv4; `sixes_` remembers which it was, and Send builds its socket address to
 * match. Take and FindMachine turn system addresses back into the common form through FromSocket,
 * so the two families compare alike.
 */
#include "platform/net/udp_carrier.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/printable_text.h"

namespace spaceduel {

namespace {

// The most datagrams one look takes in.
constexpr int kMostAtOnce = 256;
constexpr std::array<uint8_t, 12> kMappedPrefix = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

// Tells an IPv4 address in the common form: ten zero bytes, then two of 0xff, with the IPv4
// address itself in bytes 12 to 15.
bool Mapped(const UdpAddress& a) { return std::equal(kMappedPrefix.begin(), kMappedPrefix.end(), a.ip.begin()); }

UdpAddress FromSocket(const sockaddr_storage& s) {
    UdpAddress a;
    if (s.ss_family == AF_INET6) {
        const auto& six = reinterpret_cast<const sockaddr_in6&>(s);
        std::memcpy(a.ip.data(), &six.sin6_addr, 16);
        // Ports are in network byte order in the system's structures and in the machine's own
        // order in UdpAddress; each crossing needs ntohs or htons.
        a.port = ntohs(six.sin6_port);
    } else {
        const auto& four = reinterpret_cast<const sockaddr_in&>(s);
        std::copy(kMappedPrefix.begin(), kMappedPrefix.end(), a.ip.begin());
        std::memcpy(a.ip.data() + 12, &four.sin_addr, 4);
        a.port = ntohs(four.sin_port);
    }
    return a;
}

}  // namespace

std::unique_ptr<UdpCarrier> UdpCarrier::Open(uint16_t port, std::string& error) {
    // No SO_REUSEADDR: a port another program holds is refused, not shared.
    int fd = ::socket(AF_INET6, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // Only a failure to make the IPv6 socket leads to IPv4. A failed bind further down ends Open
    // instead of trying the other family.
    bool sixes = fd >= 0;
    if (sixes) {
        // With V6ONLY off the socket takes IPv4 traffic too, and shows its senders as mapped
        // addresses.
        int off = 0;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
        sockaddr_in6 any{};
        // The zeroed address is the wildcard, so the socket listens on every local address.
        any.sin6_family = AF_INET6;
        any.sin6_port = htons(port);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
            error = "cannot listen on port " + std::to_string(port) + " (is another game using it?)";
            ::close(fd);
            return nullptr;
        }
    } else {
        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            error = std::string("cannot open a UDP socket: ") + std::strerror(errno);
            return nullptr;
        }
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons(port);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
            error = "cannot listen on port " + std::to_string(port) + " (is another game using it?)";
            ::close(fd);
            return nullptr;
        }
    }
    return std::unique_ptr<UdpCarrier>(new UdpCarrier(fd, sixes));
}

UdpCarrier::~UdpCarrier() { ::close(fd_); }

void UdpCarrier::Send(const UdpAddress& to, std::span<const uint8_t> bytes) {
    // A mapped address needs no special care here: the system sends it out as IPv4. On an IPv4
    // socket the last four bytes are taken out, and a true IPv6 address, which cannot be reached
    // from there, is dropped without a word.
    if (sixes_) {
        sockaddr_in6 s{};
        s.sin6_family = AF_INET6;
        std::memcpy(&s.sin6_addr, to.ip.data(), 16);
        s.sin6_port = htons(to.port);
        ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&s), sizeof s);
    } else if (Mapped(to)) {
        sockaddr_in s{};
        s.sin_family = AF_INET;
        std::memcpy(&s.sin_addr, to.ip.data() + 12, 4);
        s.sin_port = htons(to.port);
        ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&s), sizeof s);
    }
}

std::vector<CarriedDatagram> UdpCarrier::Take(int waitMs) {
    std::vector<CarriedDatagram> got;
    // The socket never blocks: a look that waits for nothing is the read
    // itself.
    pollfd p{fd_, POLLIN, 0};
    // A timeout and a failed poll both give an empty list. With `waitMs` zero or less the poll is
    // skipped.
    if (waitMs > 0 && ::poll(&p, 1, waitMs) <= 0) return got;
    uint8_t buffer[kMaxDatagramBytes];
    // A flood is taken a batch at a time, so the duel still gets its turns.
    for (int taken = 0; taken < kMostAtOnce; ++taken) {
        sockaddr_storage from{};
        socklen_t n = sizeof from;
        // MSG_TRUNC makes the result the datagram's real length even when the buffer was too
        // short, which is how the check below can tell a cut one.
        const ssize_t size = ::recvfrom(fd_, buffer, sizeof buffer, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &n);
        // Usually the queue is simply empty; any other error ends the look as well, and what was
        // already read is still returned.
        if (size < 0) break;
        // A datagram larger than any of the duel's is no one's: dropped.
        if (static_cast<size_t>(size) > sizeof buffer) continue;
        got.push_back({FromSocket(from), {buffer, buffer + size}});
    }
    return got;
}

std::optional<UdpAddress> FindMachine(const std::string& host, uint16_t port, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (rc != 0 || found == nullptr) {
        error = "cannot find the machine " + PrintableQuote(host);
        return std::nullopt;
    }
    sockaddr_storage s{};
    // The first address found is the one used. It is copied out before the list that owns it is
    // freed.
    std::memcpy(&s, found->ai_addr, std::min<size_t>(found->ai_addrlen, sizeof s));
    ::freeaddrinfo(found);
    UdpAddress a = FromSocket(s);
    // The lookup was given no service, so its result holds no useful port and the caller's is put
    // in.
    a.port = port;
    return a;
}

}  // namespace spaceduel
