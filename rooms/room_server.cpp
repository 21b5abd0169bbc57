/*
 * Carries room messages between the network and the room table, in callbacks on one io_context.
 * The constructor binds both sockets and starts three loops that re-arm themselves: ReceiveUdp,
 * Accept and Tick. Messages go to RoomTable::Receive, which appends replies to a list, and Deliver
 * sends that list, UDP in batches and WebSocket through each Session's queue. A Session that ends
 * calls Gone, which removes it and tells the table. Nothing is locked: out_, sessions_ and the
 * batches rely on one handler running at a time. Handlers check a weak pointer to alive_ before
 * they touch the server.
 */
#include "rooms/room_server.h"

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <span>

namespace spaceduel {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace http = beast::http;
using udp = asio::ip::udp;
using tcp = asio::ip::tcp;

namespace {

PublicAddress AddressOf(const asio::ip::address& ip, uint16_t port, Transport transport) {
    PublicAddress a;
    a.transport = transport;
    const asio::ip::address_v6 v6 =
        ip.is_v4() ? asio::ip::make_address_v6(asio::ip::v4_mapped, ip.to_v4()) : ip.to_v6();
    const auto bytes = v6.to_bytes();
    std::copy(bytes.begin(), bytes.end(), a.ip.begin());
    a.port = port;
    return a;
}

}  // namespace

// Datagrams come and go in batches, one system call for many, so a busy
// server spends its time on rooms rather than on calls.
// Each carries the address it came to, or is to leave from.
struct RoomServer::UdpBatch {
    static constexpr int kSize = 64;
    static constexpr size_t kControlBytes = CMSG_SPACE(sizeof(in_pktinfo)) + CMSG_SPACE(sizeof(in6_pktinfo));
    // One byte past the largest message, so that a longer datagram shows by its size instead of
    // passing for one that just fits.
    std::array<std::array<uint8_t, kMaxRoomMessageBytes + 1>, kSize> buffers;
    std::array<sockaddr_storage, kSize> names;
    std::array<iovec, kSize> iov;
    std::array<mmsghdr, kSize> headers;
    alignas(cmsghdr) std::array<std::array<uint8_t, kControlBytes>, kSize> controls;
};

// One WebSocket connection: binary messages in, a bounded queue out.
class RoomServer::Session : public std::enable_shared_from_this<Session> {
public:
    Session(RoomServer& server, tcp::socket socket, uint64_t id, std::weak_ptr<bool> alive)
        : server_(server), ws_(std::move(socket)), id_(id), alive_(std::move(alive)) {}

    void Start(Peer peer) {
        peer_ = peer;
        lastHeard_ = std::chrono::steady_clock::now();
        // The upgrade request first, bounded in time and size, for the
        // address a trusted proxy forwards for.
        beast::get_lowest_layer(ws_).expires_after(server_.options_.wsHandshakeFor);
        request_.header_limit(8 * 1024);
        request_.body_limit(0);
        http::async_read(beast::get_lowest_layer(ws_), buffer_, request_,
                         [self = shared_from_this()](beast::error_code ec, size_t) {
                             // The handler's copy of self keeps the session in being after
                             // sessions_ has let it go. Alive is asked first because the server
                             // may be gone by then.
                             if (!self->Alive()) return;
                             if (ec || !websocket::is_upgrade(request_of(*self))) {
                                 return self->Drop("no WebSocket handshake");
                             }
                             self->Upgrade();
                         });
    }

    // Takes one encoded message for this client. queued_ counts the bytes waiting, the message
    // being written included: with the default bound of 262144, a 200-byte message on top of
    // 262000 waiting makes 262200 and drops the client.
    void Send(std::vector<uint8_t> bytes) {
        if (closing_) return;
        queued_ += bytes.size();
        if (queued_ > server_.options_.wsQueueBytes) return Drop("reads too slowly");
        queue_.push_back(std::move(bytes));
        // A queue that was empty has no write under way, so one starts here; otherwise Write's
        // completion goes on to the next message. A stream allows one async_write at a time.
        if (queue_.size() == 1 && open_) Write();
    }

    // closing_ is set before anything else, so the handlers of the reads and writes cancelled here
    // find Alive false and do not drop the session again. Gone comes last, since it takes the
    // session out of sessions_ and nothing here may need it afterwards.
    void Drop(const std::string& why) {
        if (closing_) return;
        closing_ = true;
        server_.log_("dropped " + PeerText(peer_) + ": " + why);
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(ws_).socket().close(ignored);
        server_.Gone(id_);
    }

    // lastHeard_ moves at Start and with each binary message. A pong does not move it, so a client
    // that only answers pings is still found silent by RoomServer::Tick.
    bool SilentSince(std::chrono::steady_clock::time_point t) const { return lastHeard_ < t; }
    const Peer& PeerOf() const { return peer_; }

private:
    static const http::request<http::empty_body>& request_of(Session& s) { return s.request_.get(); }

    bool Alive() const { return !alive_.expired() && !closing_; }

    // Settles who the client is before it is let in: behind the proxy, the forwarded address
    // replaces the proxy's, and only then are connections counted. peer_ must not change after
    // this, because the table compares it with the peer it keeps for a seat or a watcher.
    void Upgrade() {
        const auto& request = request_.get();
        if (server_.proxy_ && peer_.address.ip == server_.proxy_->ip) {
            // The proxy appends the address it took the connection from: the
            // last one in the list is the one it vouches for.
            const std::string forwarded(request["X-Forwarded-For"]);
            const size_t comma = forwarded.rfind(',');
            std::string last = forwarded.substr(comma == std::string::npos ? 0 : comma + 1);
            last.erase(0, last.find_first_not_of(' '));
            last.erase(last.find_last_not_of(' ') + 1);
            beast::error_code bad;
            const asio::ip::address client = asio::ip::make_address(last, bad);
            // A missing header, or one of spaces alone, leaves nothing to parse, so the connection
            // is dropped instead of counting as the proxy's own.
            if (bad) return Drop("the proxy forwarded no client address");
            peer_.address = AddressOf(client, peer_.address.port, Transport::WebSocket);
        }
        // This session is in sessions_ already and counts itself, hence the strict comparison:
        // with a bound of 16 the sixteenth passes and the seventeenth is dropped.
        if (server_.ConnectionsFrom(peer_.address.ip) > server_.options_.wsConnectionsPerAddress) {
            return Drop("too many connections from one address");
        }
        // From here the WebSocket stream keeps its own timers; the handshake deadline of the layer
        // below would otherwise still run and cut the connection.
        beast::get_lowest_layer(ws_).expires_never();
        websocket::stream_base::timeout timeout{};
        timeout.handshake_timeout = server_.options_.wsHandshakeFor;
        timeout.idle_timeout = server_.options_.wsSilentFor;
        timeout.keep_alive_pings = true;
        ws_.set_option(timeout);
        ws_.read_message_max(kMaxRoomMessageBytes);
        ws_.binary(true);
        ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
            if (!self->Alive()) return;
            if (ec) return self->Drop("no WebSocket handshake");
            self->buffer_.consume(self->buffer_.size());
            self->open_ = true;
            self->Read();
        });
    }

    void Read() {
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, size_t) {
            if (!self->Alive()) return;
            if (ec == websocket::error::message_too_big) return self->Drop("a message past the bound");
            if (ec) return self->Drop(ec == websocket::error::closed ? "closed" : "the connection failed");
            if (!self->ws_.got_binary()) return self->Drop("a text message");
            self->lastHeard_ = std::chrono::steady_clock::now();
            const auto data = self->buffer_.cdata();
            self->server_.table_.Receive(self->peer_, {static_cast<const uint8_t*>(data.data()), data.size()},
                                         self->lastHeard_, self->server_.out_);
            self->buffer_.consume(self->buffer_.size());
            self->server_.Deliver(self->server_.out_);
            // Delivering may have dropped this very session for a full queue, so Alive is asked
            // again before another read.
            if (self->Alive()) self->Read();
        });
    }

    // The buffer points into the front element, which stays put while Send appends to the deque,
    // and is popped only once the write is done.
    void Write() {
        ws_.async_write(asio::buffer(queue_.front()), [self = shared_from_this()](beast::error_code ec, size_t) {
            if (!self->Alive()) return;
            if (ec) return self->Drop("the connection failed");
            self->queued_ -= self->queue_.front().size();
            self->queue_.pop_front();
            if (!self->queue_.empty()) self->Write();
        });
    }

    RoomServer& server_;
    websocket::stream<beast::tcp_stream> ws_;
    uint64_t id_;
    std::weak_ptr<bool> alive_;
    Peer peer_;
    beast::flat_buffer buffer_;
    http::request_parser<http::empty_body> request_;
    std::deque<std::vector<uint8_t>> queue_;
    size_t queued_ = 0;
    bool open_ = false;
    bool closing_ = false;
    std::chrono::steady_clock::time_point lastHeard_;
};

RoomServer::RoomServer(asio::io_context& io, ServerOptions options, RoomDirectory& directory, RoomRules rules,
                       RoomTable::Log log)
    : io_(io),
      options_(options),
      table_(directory, rules, log),
      log_(log),
      udp_(io),
      acceptor_(io),
      tick_(io),
      in_(std::make_unique<UdpBatch>()),
      out_batch_(std::make_unique<UdpBatch>()) {
    // A taken port or a malformed address throws out of the constructor; EmbeddedRooms::Start
    // relies on that to try its next pair of ports.
    const asio::ip::address bind = asio::ip::make_address(options_.bind);
    const udp::endpoint u(bind, options_.udpPort);
    udp_.open(u.protocol());
    if (bind.is_v6()) udp_.set_option(asio::ip::v6_only(false));
    udp_.bind(u);
    udp_.non_blocking(true);
    udpV4_ = bind.is_v4();
    AnswerFromWhereAsked();
    if (!options_.wsProxy.empty()) {
        proxy_ = AddressOf(asio::ip::make_address(options_.wsProxy), 0, Transport::WebSocket);
    }
    const asio::ip::address wsBind = options_.wsBind.empty() ? bind : asio::ip::make_address(options_.wsBind);
    const tcp::endpoint t(wsBind, options_.wsPort);
    acceptor_.open(t.protocol());
    if (wsBind.is_v6()) acceptor_.set_option(asio::ip::v6_only(false));
    acceptor_.set_option(asio::socket_base::reuse_address(true));
    acceptor_.bind(t);
    acceptor_.listen();
    ReceiveUdp();
    Accept();
    Tick();
}

// Expires the handlers' weak pointers first, so those still queued on the io_context, which may
// outlive the server, return without touching it.
RoomServer::~RoomServer() { alive_.reset(); }

uint16_t RoomServer::UdpPort() const { return udp_.local_endpoint().port(); }
uint16_t RoomServer::WsPort() const { return acceptor_.local_endpoint().port(); }

namespace {

PublicAddress AddressOfName(const sockaddr_storage& name) {
    PublicAddress a;
    if (name.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(name);
        a.ip[10] = a.ip[11] = 0xff;
        std::memcpy(a.ip.data() + 12, &v4.sin_addr, 4);
        a.port = ntohs(v4.sin_port);
    } else {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(name);
        std::memcpy(a.ip.data(), &v6.sin6_addr, 16);
        a.port = ntohs(v6.sin6_port);
    }
    return a;
}

// Writes the socket name to send to, in the family of the socket rather than of the client: a
// socket of both families takes an IPv4 client as a mapped IPv6 address. The length returned has
// to match the family chosen.
socklen_t NameOf(const PublicAddress& a, bool v4, sockaddr_storage& name) {
    name = {};
    const bool mapped = std::all_of(a.ip.begin(), a.ip.begin() + 10, [](uint8_t b) { return b == 0; }) &&
                        a.ip[10] == 0xff && a.ip[11] == 0xff;
    if (v4) {
        auto& v = reinterpret_cast<sockaddr_in&>(name);
        v.sin_family = AF_INET;
        if (mapped) std::memcpy(&v.sin_addr, a.ip.data() + 12, 4);  // else unsendable: 0.0.0.0
        v.sin_port = htons(a.port);
        return sizeof v;
    }
    auto& v = reinterpret_cast<sockaddr_in6&>(name);
    v.sin6_family = AF_INET6;
    std::memcpy(&v.sin6_addr, a.ip.data(), 16);
    v.sin6_port = htons(a.port);
    return sizeof v;
}

// The address a datagram came to, from its control messages.
std::optional<AnswerAddresses::Ip> LocalOf(msghdr& header) {
    for (cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c)) {
        // Either kind of control message ends as the same 16 bytes, IPv4 ones mapped, so the first
        // one found is enough.
        AnswerAddresses::Ip ip{};
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
            in_pktinfo info;
            std::memcpy(&info, CMSG_DATA(c), sizeof info);
            ip[10] = ip[11] = 0xff;
            std::memcpy(ip.data() + 12, &info.ipi_addr, 4);
            return ip;
        }
        if (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_PKTINFO) {
            in6_pktinfo info;
            std::memcpy(&info, CMSG_DATA(c), sizeof info);
            std::memcpy(ip.data(), &info.ipi6_addr, 16);
            return ip;
        }
    }
    return std::nullopt;
}

bool Mapped(const AnswerAddresses::Ip& ip) {
    return std::all_of(ip.begin(), ip.begin() + 10, [](uint8_t b) { return b == 0; }) && ip[10] == 0xff &&
           ip[11] == 0xff;
}

// Names the address a datagram leaves from: an IPv4 one for an IPv4
// client, even on a socket of both families.
socklen_t LeaveFrom(const AnswerAddresses::Ip& local, std::span<uint8_t> control) {
    std::fill(control.begin(), control.end(), 0);
    auto* c = reinterpret_cast<cmsghdr*>(control.data());
    if (Mapped(local)) {
        // On sending, ipi_spec_dst is the field that sets the source. The interface index stays 0,
        // which leaves the choice of interface to the system.
        in_pktinfo info{};
        std::memcpy(&info.ipi_spec_dst, local.data() + 12, 4);
        c->cmsg_level = IPPROTO_IP;
        c->cmsg_type = IP_PKTINFO;
        c->cmsg_len = CMSG_LEN(sizeof info);
        std::memcpy(CMSG_DATA(c), &info, sizeof info);
        return CMSG_SPACE(sizeof info);
    }
    in6_pktinfo info{};
    std::memcpy(&info.ipi6_addr, local.data(), 16);
    c->cmsg_level = IPPROTO_IPV6;
    c->cmsg_type = IPV6_PKTINFO;
    c->cmsg_len = CMSG_LEN(sizeof info);
    std::memcpy(CMSG_DATA(c), &info, sizeof info);
    return CMSG_SPACE(sizeof info);
}

}  // namespace

// Turns on the control messages that say where each datagram came to. Bound to one address, the
// socket sends from it anyway, so nothing is asked for.
void RoomServer::AnswerFromWhereAsked() {
    answerFromAsked_ = udp_.local_endpoint().address().is_unspecified();
    if (!answerFromAsked_) return;
    const int on = 1;
    const int fd = udp_.native_handle();
    // A socket of both families hears IPv4 clients too.
    bool told = ::setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) == 0;
    if (!udpV4_) told = ::setsockopt(fd, IPPROTO_IPV6, IPV6_RECVPKTINFO, &on, sizeof on) == 0 && told;
    if (!told) {
        answerFromAsked_ = false;
        log_("replies leave from the address the system picks: no IP_PKTINFO here");
    }
}

// Waits until the socket is readable, then reads it directly: up to 16 rounds of 64 datagrams,
// 1024 in all, before it waits again, so that a flood leaves the timer and the WebSocket clients
// their turn.
void RoomServer::ReceiveUdp() {
    udp_.async_wait(udp::socket::wait_read, [this, alive = std::weak_ptr<bool>(alive_)](beast::error_code ec) {
        if (alive.expired() || ec) return;
        UdpBatch& b = *in_;
        for (int round = 0; round < 16; ++round) {
            for (int i = 0; i < UdpBatch::kSize; ++i) {
                // recvmmsg writes lengths and flags back into the headers, so they are set up anew
                // for each round.
                b.iov[i] = {b.buffers[i].data(), b.buffers[i].size()};
                b.headers[i] = {};
                b.headers[i].msg_hdr.msg_name = &b.names[i];
                b.headers[i].msg_hdr.msg_namelen = sizeof b.names[i];
                b.headers[i].msg_hdr.msg_iov = &b.iov[i];
                b.headers[i].msg_hdr.msg_iovlen = 1;
                if (answerFromAsked_) {
                    b.headers[i].msg_hdr.msg_control = b.controls[i].data();
                    b.headers[i].msg_hdr.msg_controllen = b.controls[i].size();
                }
            }
            const int got = ::recvmmsg(udp_.native_handle(), b.headers.data(), UdpBatch::kSize, MSG_DONTWAIT, nullptr);
            if (got <= 0) break;
            const auto now = std::chrono::steady_clock::now();
            for (int i = 0; i < got; ++i) {
                // A datagram past the largest message is cut short: refused whole.
                const size_t size =
                    (b.headers[i].msg_hdr.msg_flags & MSG_TRUNC) ? b.buffers[i].size() : b.headers[i].msg_len;
                const Peer peer{AddressOfName(b.names[i]), 0};
                // Heard comes before the Deliver below, so even the first reply to a new client
                // leaves from the address it wrote to.
                if (answerFromAsked_)
                    if (const auto local = LocalOf(b.headers[i].msg_hdr)) answerFrom_.Heard(peer.address, *local, now);
                table_.Receive(peer, {b.buffers[i].data(), size}, now, out_);
            }
            Deliver(out_);
            if (got < UdpBatch::kSize) break;
        }
        ReceiveUdp();
    });
}

void RoomServer::Accept() {
    acceptor_.async_accept([this, alive = std::weak_ptr<bool>(alive_)](beast::error_code ec, tcp::socket socket) {
        if (alive.expired()) return;
        if (!ec) {
            beast::error_code peerError;
            const tcp::endpoint remote = socket.remote_endpoint(peerError);
            if (!peerError) {
                // The number identifies the connection in sessions_ and in replies. It starts at
                // 1, as UDP peers carry 0, and is used up only when a session is made.
                const Peer peer{AddressOf(remote.address(), remote.port(), Transport::WebSocket), nextSession_};
                if (sessions_.size() >= options_.wsConnections) {
                    log_("refused " + PeerText(peer) + ": too many connections");
                } else {
                    auto session = std::make_shared<Session>(*this, std::move(socket), nextSession_++, alive_);
                    // In the map before Start, because Upgrade counts the session there and Gone
                    // looks it up there.
                    sessions_[peer.connection] = session;
                    session->Start(peer);
                }
            }
        }
        Accept();
    });
}

size_t RoomServer::ConnectionsFrom(const std::array<uint8_t, 16>& ip) const {
    size_t n = 0;
    for (const auto& [id, s] : sessions_)
        if (s->PeerOf().address.ip == ip) ++n;
    return n;
}

// The peer is copied out before the erase, which may free the session, and the erase comes before
// Deliver, so nothing more is sent to that session.
void RoomServer::Gone(uint64_t id) {
    const auto it = sessions_.find(id);
    if (it == sessions_.end()) return;
    const Peer peer = it->second->PeerOf();
    // The session lives on in its own handlers until they see it closed.
    sessions_.erase(it);
    // Called from within a delivery too: its own list, not the loop's.
    std::vector<Outgoing> out;
    table_.Closed(peer, std::chrono::steady_clock::now(), out);
    Deliver(out);
}

void RoomServer::Tick() {
    const auto now = std::chrono::steady_clock::now();
    table_.Tick(now, out_);
    answerFrom_.Forget(now);
    Deliver(out_);
    // Drop erases from sessions_ by way of Gone, which would upset the loop over it, so the silent
    // ones are listed first. The list also keeps them in being until they are dropped.
    std::vector<std::shared_ptr<Session>> silent;
    for (const auto& [id, s] : sessions_)
        if (s->SilentSince(now - options_.wsSilentFor)) silent.push_back(s);
    for (const auto& s : silent) s->Drop("silent for too long");
    tick_.expires_after(std::chrono::seconds(1));
    tick_.async_wait([this, alive = std::weak_ptr<bool>(alive_)](beast::error_code ec) {
        if (!alive.expired() && !ec) Tick();
    });
}

// Sends the replies in order and empties the list. The UDP headers point into the bytes held in
// out, so the list must stay untouched until the last flush; WebSocket bytes are moved into the
// session's queue instead. A reply to a session that is gone is let go without a word.
void RoomServer::Deliver(std::vector<Outgoing>& out) {
    UdpBatch& b = *out_batch_;
    int queued = 0;
    const auto flush = [&] {
        // A full socket buffer loses the rest, as the network may.
        for (int sent = 0; sent < queued;) {
            // The call may take only some of them: with 64 queued and 40 taken, the next one
            // starts at header 40 with 24 left.
            const int n = ::sendmmsg(udp_.native_handle(), b.headers.data() + sent, queued - sent, MSG_DONTWAIT);
            if (n <= 0) break;
            sent += n;
        }
        queued = 0;
    };
    for (Outgoing& o : out) {
        if (o.to.address.transport == Transport::Udp) {
            b.iov[queued] = {o.bytes.data(), o.bytes.size()};
            b.headers[queued] = {};
            b.headers[queued].msg_hdr.msg_name = &b.names[queued];
            b.headers[queued].msg_hdr.msg_namelen = NameOf(o.to.address, udpV4_, b.names[queued]);
            b.headers[queued].msg_hdr.msg_iov = &b.iov[queued];
            b.headers[queued].msg_hdr.msg_iovlen = 1;
            if (answerFromAsked_) {
                if (const auto local = answerFrom_.For(o.to.address)) {
                    b.headers[queued].msg_hdr.msg_control = b.controls[queued].data();
                    b.headers[queued].msg_hdr.msg_controllen = LeaveFrom(*local, b.controls[queued]);
                }
            }
            if (++queued == UdpBatch::kSize) flush();
        } else if (const auto it = sessions_.find(o.to.connection); it != sessions_.end()) {
            // Dropping a slow session delivers too, through this same batch.
            flush();
            it->second->Send(std::move(o.bytes));
        }
    }
    flush();
    out.clear();
}

}  // namespace spaceduel
