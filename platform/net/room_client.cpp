/*
 * Speaks the room server's protocol and plain datagrams to the other player over one non-blocking
 * UDP socket. Service() sorts what arrives by its source: the server's messages are decoded and
 * folded into the client's state by the private Take(), the rest is queued in direct_ until it is
 * fetched. The first requests go through Await(), which repeats them and runs Service() until a
 * reply sets answered_. That reply brings the token, and until there is one the later requests are
 * silently not sent.
 */
#include "platform/net/room_client.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <utility>

namespace spaceduel {

namespace {

// A dual-stack socket: an IPv4 peer is an IPv4-mapped address, as the
// server tells them.
int DualSocket() {
    const int fd = ::socket(AF_INET6, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // Must come before the bind: with IPV6_V6ONLY left on, the socket could not reach IPv4-mapped
    // peers.
    int off = 0;
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    // The zeroed address means every interface, and port 0 lets the system pick a free port.
    sockaddr_in6 any{};
    any.sin6_family = AF_INET6;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

sockaddr_in6 ToSocket(const PublicAddress& a) {
    sockaddr_in6 s{};
    s.sin6_family = AF_INET6;
    std::memcpy(&s.sin6_addr, a.ip.data(), 16);
    s.sin6_port = htons(a.port);
    return s;
}

PublicAddress FromSocket(const sockaddr_in6& s) {
    PublicAddress a;
    std::memcpy(a.ip.data(), &s.sin6_addr, 16);
    a.port = ntohs(s.sin6_port);
    return a;
}

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// Blocks while the name is looked up; nothing is sent to the server yet.
std::unique_ptr<RoomClient> RoomClient::Open(const std::string& host, uint16_t port, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_INET6;
    hints.ai_socktype = SOCK_DGRAM;
    // IPv4 results come back as IPv4-mapped IPv6 addresses, so each result is a sockaddr_in6, as
    // the copy below and the dual-stack socket need.
    hints.ai_flags = AI_V4MAPPED | AI_ALL;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (rc != 0 || !found) {
        error = "cannot find the server " + host + ": " + ::gai_strerror(rc);
        return nullptr;
    }
    sockaddr_in6 server{};
    // Only the first address found is used. No service name was given to the lookup, so the port
    // is filled in afterwards.
    std::memcpy(&server, found->ai_addr, sizeof server);
    ::freeaddrinfo(found);
    server.sin6_port = htons(port);
    const int fd = DualSocket();
    if (fd < 0) {
        error = std::string("cannot open a UDP socket: ") + std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<RoomClient>(new RoomClient(fd, server));
}

RoomClient::RoomClient(int fd, sockaddr_in6 server) : fd_(fd), server_(server) {}

// Closes the socket without a word to the server; a seat that wants to say it leaves calls Bye()
// first.
RoomClient::~RoomClient() { ::close(fd_); }

uint16_t RoomClient::LocalPort() const {
    sockaddr_in6 me{};
    socklen_t n = sizeof me;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&me), &n);
    return ntohs(me.sin6_port);
}

bool RoomClient::Rebind() {
    // The new socket is opened while the old one still holds its port, so the two ports differ,
    // and on failure the old socket stays in use. Token, code and queued datagrams are kept: the
    // seat is the same, only its address changes.
    const int fd = DualSocket();
    if (fd < 0) return false;
    ::close(fd_);
    fd_ = fd;
    return true;
}

// The send's result is ignored: a failed send counts as a lost datagram, which Await() makes good
// by asking again.
void RoomClient::SendToServer(const RoomMessage& m) {
    const std::vector<uint8_t> bytes = EncodeRoomMessage(m);
    ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&server_), sizeof server_);
}

void RoomClient::SendDirect(const PublicAddress& to, std::span<const uint8_t> bytes) {
    const sockaddr_in6 s = ToSocket(to);
    ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&s), sizeof s);
}

void RoomClient::SendDirect(const PublicAddress& to, std::span<const uint8_t> bytes, int hops) {
    // The one socket serves IPv4 (mapped) and IPv6 peers alike: both limits
    // are set for this datagram and put back after it.
    int ttl = 0, hopLimit = 0;
    socklen_t n = sizeof ttl;
    const bool gotTtl = ::getsockopt(fd_, IPPROTO_IP, IP_TTL, &ttl, &n) == 0;
    n = sizeof hopLimit;
    const bool gotHops = ::getsockopt(fd_, IPPROTO_IPV6, IPV6_UNICAST_HOPS, &hopLimit, &n) == 0;
    ::setsockopt(fd_, IPPROTO_IP, IP_TTL, &hops, sizeof hops);
    ::setsockopt(fd_, IPPROTO_IPV6, IPV6_UNICAST_HOPS, &hops, sizeof hops);
    SendDirect(to, bytes);
    // Put back only if it was read; otherwise the zero from the initialisation would be written as
    // the limit.
    if (gotTtl) ::setsockopt(fd_, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);
    if (gotHops) ::setsockopt(fd_, IPPROTO_IPV6, IPV6_UNICAST_HOPS, &hopLimit, sizeof hopLimit);
}

std::vector<PublicAddress> RoomClient::LocalAddresses() const {
    std::vector<PublicAddress> found;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return found;
    const uint16_t port = LocalPort();
    for (const ifaddrs* i = list; i; i = i->ifa_next) {
        // An interface may be listed without an address, so the pointer is tested before its
        // family is read.
        if (!i->ifa_addr || !(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
        PublicAddress a;
        a.port = port;
        if (i->ifa_addr->sa_family == AF_INET) {
            // As the dual-stack socket sees it: IPv4-mapped.
            a.ip[10] = a.ip[11] = 0xff;
            std::memcpy(a.ip.data() + 12, &reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr, 4);
        } else if (i->ifa_addr->sa_family == AF_INET6) {
            const in6_addr& ip = reinterpret_cast<const sockaddr_in6*>(i->ifa_addr)->sin6_addr;
            // A link-local address needs its interface, which another machine cannot name.
            if (IN6_IS_ADDR_LINKLOCAL(&ip) || IN6_IS_ADDR_LOOPBACK(&ip)) continue;
            std::memcpy(a.ip.data(), &ip, 16);
        } else {
            continue;
        }
        found.push_back(a);
    }
    ::freeifaddrs(list);
    return found;
}

// Folds one server message into the state. Only replies that settle a first request set answered_,
// refusals included, so Await() tells success from refusal by refusal_ and elsewhere_. An
// introduction or a departure changes other_ alone and can come at any time.
void RoomClient::Take(const RoomMessage& m) {
    if (const auto* made = std::get_if<RoomMadeReply>(&m)) {
        code_ = made->code;
        token_ = made->token;
        answered_ = true;
    } else if (const auto* joined = std::get_if<JoinedReply>(&m)) {
        token_ = joined->token;
        answered_ = true;
    } else if (const auto* watching = std::get_if<WatchingReply>(&m)) {
        token_ = watching->token;
        answered_ = true;
    } else if (const auto* met = std::get_if<MetReply>(&m)) {
        other_ = met->other;
    } else if (std::holds_alternative<GoneReply>(m)) {
        other_.reset();
    } else if (const auto* refused = std::get_if<RefusedReply>(&m)) {
        refusal_ = refused->reason;
        answered_ = true;
    } else if (const auto* elsewhere = std::get_if<ElsewhereReply>(&m)) {
        elsewhere_ = elsewhere->server;
        answered_ = true;
    } else if (const auto* prove = std::get_if<ProveAddressReply>(&m)) {
        // The proof goes back inside an ordinary stay request, which needs the token.
        if (token_) SendToServer(StayRequest{*token_, prove->proof});
    }
}

std::vector<RoomMessage> RoomClient::Service(int waitMs) {
    std::vector<RoomMessage> got;
    pollfd p{fd_, POLLIN, 0};
    // Waits for the first datagram only; the loop below then drains the socket until recvfrom
    // fails, which on a non-blocking socket is how an empty queue shows.
    if (::poll(&p, 1, waitMs) <= 0) return got;
    // One byte over the limit, so an oversized datagram, cut to the buffer, still reads as longer
    // than the largest message allowed.
    uint8_t buffer[kMaxRoomMessageBytes + 1];
    for (;;) {
        sockaddr_in6 from{};
        socklen_t n = sizeof from;
        const ssize_t size = ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &n);
        if (size < 0) break;
        const std::span<const uint8_t> bytes(buffer, static_cast<size_t>(size));
        // Both address and port must match. The server's address is kept in mapped form if it is
        // IPv4, the same form recvfrom gives on this socket.
        const bool fromServer =
            std::memcmp(&from.sin6_addr, &server_.sin6_addr, 16) == 0 && from.sin6_port == server_.sin6_port;
        if (!fromServer) {
            direct_.push_back({FromSocket(from), {bytes.begin(), bytes.end()}});
            continue;
        }
        // Goes by the position of the type in the RoomMessage variant: alternatives before index 8
        // are dropped, so reordering or inserting types there changes what is accepted here.
        if (std::optional<RoomMessage> m = DecodeRoomMessage(bytes); m && m->index() >= 8) {
            Take(*m);
            got.push_back(std::move(*m));
        }
    }
    return got;
}

// Empties the same queue as TakeDirectFrom(), so each datagram is handed out by one of them, not
// both.
std::vector<std::vector<uint8_t>> RoomClient::TakeDirect() {
    std::vector<std::vector<uint8_t>> bytes;
    for (DirectDatagram& d : direct_) bytes.push_back(std::move(d.bytes));
    direct_.clear();
    return bytes;
}

std::vector<DirectDatagram> RoomClient::TakeDirectFrom() { return std::exchange(direct_, {}); }

bool RoomClient::Await(const RoomMessage& request, int timeoutMs) {
    // Clears what an earlier request left, so an old refusal cannot decide this one.
    answered_ = false;
    refusal_.reset();
    elsewhere_.reset();
    const int64_t end = NowMs() + timeoutMs;
    // Zero makes the first pass send at once. With a timeout of 1200 ms and no answer, requests go
    // out at about 0, 500 and 1000 ms.
    int64_t next = 0;
    while (!answered_ && NowMs() < end) {
        if (NowMs() >= next) {
            SendToServer(request);
            next = NowMs() + 500;
        }
        // Sleeps until the next request or the end, whichever is sooner, but at least 1 ms: a
        // negative timeout would make poll wait without limit. The returned messages can be
        // dropped, since Take() has already kept what matters.
        Service(static_cast<int>(std::max<int64_t>(1, std::min(next, end) - NowMs())));
    }
    return answered_ && !refusal_ && !elsewhere_;
}

bool RoomClient::MakeRoom(int timeoutMs) { return Await(MakeRoomRequest{}, timeoutMs); }

bool RoomClient::Join(const RoomCode& code, int timeoutMs) {
    // Kept here because the reply to a join brings only a token; the code stays set even if the
    // join is refused.
    code_ = code;
    return Await(JoinRoomRequest{code}, timeoutMs);
}

bool RoomClient::Watch(const RoomCode& code, int timeoutMs) {
    code_ = code;
    return Await(WatchRoomRequest{code}, timeoutMs);
}

void RoomClient::Stay() {
    // No proof is attached here; Take() sends the stay request that carries one.
    if (token_) SendToServer(StayRequest{*token_, std::nullopt});
}

void RoomClient::Relay(std::span<const uint8_t> payload) {
    if (token_) SendToServer(RelayRequest{*token_, {payload.begin(), payload.end()}});
}

void RoomClient::Record(uint32_t offset, std::span<const uint8_t> payload) {
    if (token_) SendToServer(RecordRequest{*token_, offset, {payload.begin(), payload.end()}});
}

void RoomClient::Read(uint32_t offset) {
    if (token_) SendToServer(ReadRequest{*token_, offset});
}

void RoomClient::Bye() {
    if (token_) SendToServer(ByeRequest{*token_});
}

}  // namespace spaceduel
