/*
 * Keeps a table that pairs each far address with a non-blocking UDP socket on the loopback. What
 * the carrier brings is looked up by its sender and sent through that socket to ENet; what ENet
 * sends to the socket's port goes out through the carrier to the paired address. No thread runs
 * here, so datagrams move only inside the passing and waiting calls. A running count of datagrams
 * heard tells which entry gives way when the table is full.
 */
#include "platform/net/loopback_bridge.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace spaceduel {

namespace {

// More stand-ins than ENet has slots, so a burst of callers meets ENet's
// own dropping of calls that never go through before it meets this bound.
constexpr size_t kMostFars = 96;
// The carrier is looked at between ENet's turns this often while waiting,
// so what ENet sends meanwhile is not held up longer.
constexpr int kWaitSliceMs = 2;

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in s{};
    s.sin_family = AF_INET;
    s.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    s.sin_port = htons(port);
    return s;
}

}  // namespace

LoopbackBridge::LoopbackBridge(std::unique_ptr<DatagramCarrier> carrier, uint16_t enetPort, bool takesStrangers)
    : carrier_(std::move(carrier)), enetPort_(enetPort), takesStrangers_(takesStrangers) {
    fars_.reserve(kMostFars);
}

LoopbackBridge::~LoopbackBridge() {
    for (const Far& far : fars_) ::close(far.fd);
}

LoopbackBridge::Far* LoopbackBridge::Make(const UdpAddress& address) {
    if (fars_.size() == kMostFars) {
        // The one heard from longest ago goes, never the partner.
        auto oldest = fars_.end();
        for (auto it = fars_.begin(); it != fars_.end(); ++it)
            if (!it->kept && (oldest == fars_.end() || it->lastHeard < oldest->lastHeard)) oldest = it;
        if (oldest == fars_.end()) return nullptr;
        ::close(oldest->fd);
        fars_.erase(oldest);
        ++givenUp_;
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    // Port 0 lets the system choose a free one; getsockname below reads it back into `me`.
    sockaddr_in me = Loopback(0);
    socklen_t n = sizeof me;
    // Connected to ENet's socket: only ENet's datagrams come in.
    const sockaddr_in enet = Loopback(enetPort_);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&me), sizeof me) != 0 ||
        ::connect(fd, reinterpret_cast<const sockaddr*>(&enet), sizeof enet) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&me), &n) != 0) {
        ::close(fd);
        return nullptr;
    }
    fars_.push_back({address, fd, ntohs(me.sin_port), heard_, false});
    return &fars_.back();
}

std::optional<uint16_t> LoopbackBridge::StandIn(const UdpAddress& far) {
    for (const Far& f : fars_)
        if (f.address == far) return f.port;
    const Far* made = Make(far);
    if (made == nullptr) return std::nullopt;
    return made->port;
}

std::optional<UdpAddress> LoopbackBridge::FarOf(uint16_t standIn) const {
    for (const Far& f : fars_)
        if (f.port == standIn) return f.address;
    return std::nullopt;
}

void LoopbackBridge::Keep(uint16_t standIn) {
    for (Far& f : fars_) f.kept = f.port == standIn;
}

void LoopbackBridge::FromCarrier(const std::vector<CarriedDatagram>& got) {
    for (const CarriedDatagram& d : got) {
        auto it = std::find_if(fars_.begin(), fars_.end(), [&d](const Far& f) { return f.address == d.from; });
        Far* far = it != fars_.end() ? &*it : takesStrangers_ ? Make(d.from) : nullptr;
        if (far == nullptr) continue;
        far->lastHeard = ++heard_;
        ::send(far->fd, d.bytes.data(), d.bytes.size(), 0);
    }
}

void LoopbackBridge::FromEnet() {
    std::vector<pollfd> polls;
    polls.reserve(fars_.size());
    for (const Far& f : fars_) polls.push_back({f.fd, POLLIN, 0});
    if (polls.empty() || ::poll(polls.data(), polls.size(), 0) <= 0) return;
    uint8_t buffer[kMaxDatagramBytes];
    for (size_t i = 0; i < polls.size(); ++i) {
        if ((polls[i].revents & POLLIN) == 0) continue;
        for (;;) {
            // MSG_TRUNC gives the datagram's full length even where the buffer cut it, so one too
            // long is dropped whole, not passed on shortened. A negative size ends the loop, as
            // when the socket is empty.
            const ssize_t size = ::recv(fars_[i].fd, buffer, sizeof buffer, MSG_TRUNC);
            if (size < 0) break;
            if (static_cast<size_t>(size) > sizeof buffer) continue;
            carrier_->Send(fars_[i].address, {buffer, static_cast<size_t>(size)});
        }
    }
}

void LoopbackBridge::Pump() {
    FromEnet();
    PassIn();
}

void LoopbackBridge::PassIn() { FromCarrier(carrier_->Take(0)); }

void LoopbackBridge::Wait(int waitMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    // Runs at least once, so a wait of 0 still looks both ways.
    do {
        FromEnet();
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        // Asked for 5 ms, it gives the carrier at most 2 ms before reading ENet's sockets again; a
        // deadline already past becomes 0.
        const std::vector<CarriedDatagram> got =
            carrier_->Take(static_cast<int>(std::clamp<int64_t>(left, 0, kWaitSliceMs)));
        if (!got.empty()) {
            FromCarrier(got);
            return;
        }
    } while (std::chrono::steady_clock::now() < until);
}

}  // namespace spaceduel
