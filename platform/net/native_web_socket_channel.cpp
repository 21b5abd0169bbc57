/*
 * Carries room messages over one client WebSocket, plain or TLS, as a chain of asynchronous steps
 * on a private io_context. Open starts the chain: look up the name, connect, shake hands in TLS
 * where it is secure, then in WebSocket, after which one read is kept going and queued messages
 * are written one at a time. The steps' handlers run inside Take, Wait or Close, so a caller that
 * stops calling these stops the connection too. Send fills the queue `out`, and reads fill
 * `arrived`, which Take empties. Trouble at any step ends in Fail, which keeps the first reason
 * and shuts the socket.
 */
#include "platform/net/native_web_socket_channel.h"

// Boost 1.74's coroutine header uses std::exchange without its header.
#include <utility>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <chrono>
#include <deque>
#include <variant>

#include "core/printable_text.h"
#include "platform/net/host_port.h"
#include "platform/net/room_message.h"

namespace spaceduel {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// A server that answers nothing within this is not there.
constexpr auto kConnectFor = std::chrono::seconds(5);
// Past this many messages not yet looked at, the server floods.
constexpr size_t kMostWaiting = 4096;
// The goodbye's bound: the program does not hang on a dead line.
constexpr auto kCloseFor = std::chrono::milliseconds(500);

using PlainSocket = websocket::stream<beast::tcp_stream>;
using SecureSocket = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

bool IsAddress(const std::string& host) {
    beast::error_code ec;
    asio::ip::make_address(host, ec);
    return !ec;
}

// The Host a request names: the port only where it is not the scheme's own.
std::string HostField(const WebSocketAddress& where) {
    // A colon in the host means an IPv6 address, which needs brackets to keep its colons apart
    // from the port's: "::1" on plain port 8080 gives "[::1]:8080", while "::1" on plain port 80
    // gives "[::1]".
    const std::string host = where.host.find(':') != std::string::npos ? "[" + where.host + "]" : where.host;
    const bool usual = where.port == (where.secure ? 443 : 80);
    return usual ? host : host + ":" + std::to_string(where.port);
}

}  // namespace

// Handlers hold a bare pointer to this object and a reference to its socket, so it stays in one
// place on the heap and the socket is made once, in Start.
struct NativeWebSocketChannel::Connection {
    // Declared before the resolver and the socket, and so destroyed after them, since both work
    // through it.
    asio::io_context io;
    tcp::resolver resolver{io};
    WebSocketAddress where;
    // The machine's own trust, and the deployment's CA where one is given.
    ssl::context trust{ssl::context::tls_client};
    // Empty until Start makes the socket; With then does nothing, which lets Fail run when the
    // certificates could not even be loaded.
    std::variant<std::monostate, PlainSocket, SecureSocket> socket;
    beast::flat_buffer in;
    std::deque<std::vector<uint8_t>> out;
    std::vector<std::vector<uint8_t>> arrived;
    // True from the WebSocket handshake until a failure or the start of the closing handshake.
    // Write sends nothing outside that time.
    bool open = false;
    // A WebSocket stream allows one write at a time; this holds the next one back until the
    // handler of the last has run.
    bool writing = false;
    bool closing = false;  // asked to close once what was sent is through
    bool closed = false;
    std::string failure;

    // `work` with the WebSocket, whichever it runs over.
    template <class Work>
    void With(Work&& work) {
        if (auto* plain = std::get_if<PlainSocket>(&socket)) work(*plain);
        if (auto* secure = std::get_if<SecureSocket>(&socket)) work(*secure);
    }

    // Closing the socket makes the operations still pending end with errors, and their handlers
    // come back here. The check on `closed` turns them away, so the first reason is the one the
    // player reads.
    void Fail(const std::string& why) {
        if (closed) return;
        closed = true;
        open = false;
        failure = "the room server's WebSocket at " + PrintableText(WebSocketAddressText(where)) + ": " + why;
        With([](auto& ws) {
            beast::error_code ignored;
            beast::get_lowest_layer(ws).socket().close(ignored);
        });
    }

    // Refused before anything is sent: the CA file names no certificates
    // the machine can read.
    bool Trust(const std::string& caFile) {
        beast::error_code ec;
        trust.set_default_verify_paths(ec);
        if (ec) {
            Fail("the machine's trusted certificates cannot be read (" + ec.message() + ")");
            return false;
        }
        // The file's certificates are added to the machine's own and do not replace them.
        if (!caFile.empty()) {
            trust.load_verify_file(caFile, ec);
            if (ec) {
                Fail("the CA file '" + PrintableText(caFile) + "' cannot be read as certificates (" + ec.message() +
                     ")");
                return false;
            }
        }
        // Without this the client would accept a certificate signed by anybody.
        trust.set_verify_mode(ssl::verify_peer);
        return true;
    }

    // The certificate must be the host's, as well as signed by a CA trusted here.
    bool CheckHostOf(SecureSocket& ws) {
        // The parameters belong to the TLS object and are not freed here. OpenSSL compares the
        // name during the handshake, so it must be set before Connect: an address is matched with
        // the certificate's address entries, a name with its host names.
        SSL* tls = ws.next_layer().native_handle();
        X509_VERIFY_PARAM* param = SSL_get0_param(tls);
        const bool address = IsAddress(where.host);
        const int set = address ? X509_VERIFY_PARAM_set1_ip_asc(param, where.host.c_str())
                                : X509_VERIFY_PARAM_set1_host(param, where.host.c_str(), where.host.size());
        // A name, not an address, goes in the hello, for a proxy with many certificates.
        if (set != 1 || (!address && SSL_set_tlsext_host_name(tls, where.host.c_str()) != 1)) {
            Fail("its host name cannot be checked");
            return false;
        }
        return true;
    }

    // The order counts: the TLS stream takes its verify mode from `trust` when it is made, and the
    // host check needs the stream. A failure in either returns before any lookup begins.
    void Start(const std::string& caFile) {
        if (where.secure) {
            if (!Trust(caFile)) return;
            socket.emplace<SecureSocket>(io, trust);
            if (!CheckHostOf(std::get<SecureSocket>(socket))) return;
        } else {
            socket.emplace<PlainSocket>(io);
        }
        resolver.async_resolve(where.host, std::to_string(where.port),
                               [this](beast::error_code ec, tcp::resolver::results_type r) {
            if (ec) return Fail(ec.message());
            With([this, &r](auto& ws) { Connect(ws, r); });
        });
    }

    template <class Ws>
    void Connect(Ws& ws, const tcp::resolver::results_type& r) {
        // Set once, this deadline spans both the connect and the TLS handshake: a connect that
        // takes three seconds leaves two for TLS.
        beast::get_lowest_layer(ws).expires_after(kConnectFor);
        beast::get_lowest_layer(ws).async_connect(r, [this, &ws](beast::error_code ec, const tcp::endpoint&) {
            if (ec) return Fail(ec == beast::error::timeout ? "no answer" : ec.message());
            if constexpr (std::is_same_v<Ws, SecureSocket>) {
                ws.next_layer().async_handshake(ssl::stream_base::client, [this, &ws](beast::error_code ec) {
                    if (ec) return Fail(Refusal(ws, ec));
                    Handshake(ws);
                });
            } else {
                Handshake(ws);
            }
        });
    }

    // Why a TLS handshake failed: a certificate this machine refuses, and
    // why, or the line's own trouble.
    std::string Refusal(SecureSocket& ws, const beast::error_code& ec) {
        // The timeout is asked first, since the verdict says nothing about it. OpenSSL gives
        // X509_V_OK also when no certificate came, and such a failure falls through to the last
        // line with the error's own text.
        if (ec == beast::error::timeout) return "no answer";
        const long verdict = SSL_get_verify_result(ws.next_layer().native_handle());
        if (verdict != X509_V_OK)
            return std::string("its certificate is refused (") + X509_verify_cert_error_string(verdict) + ")";
        return "no TLS handshake (" + ec.message() + ")";
    }

    template <class Ws>
    void Handshake(Ws& ws) {
        // The connect deadline would otherwise go on running and cut a healthy connection; from
        // here the WebSocket stream's own timeouts serve.
        beast::get_lowest_layer(ws).expires_never();
        ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
        // A proxy's log tells the game's windows from the browsers.
        ws.set_option(websocket::stream_base::decorator(
            [](websocket::request_type& request) { request.set(http::field::user_agent, "spaceduel"); }));
        // A longer message fails the read, which ends the connection through Read's error branch.
        ws.read_message_max(kMaxRoomMessageBytes);
        ws.binary(true);
        ws.async_handshake(HostField(where), where.path, [this, &ws](beast::error_code ec) {
            if (ec) return Fail("no WebSocket handshake (" + ec.message() + ")");
            // `open` must be set before Write, which does nothing without it. That call sends
            // whatever Send queued during the connecting.
            open = true;
            Read(ws);
            Write();
        });
    }

    // Keeps one read pending for the life of the connection: each handler stores its message and
    // asks for the next.
    template <class Ws>
    void Read(Ws& ws) {
        ws.async_read(in, [this, &ws](beast::error_code ec, size_t) {
            if (ec == websocket::error::closed) return Fail("closed by the server");
            if (ec) return Fail(ec.message());
            if (!ws.got_binary()) return Fail("the server sent text, not room messages");
            // With 4096 messages waiting, the next one ends the connection. Take empties the list,
            // so the count starts again at each look.
            if (arrived.size() >= kMostWaiting) return Fail("the server sends more than the game reads");
            const auto bytes = static_cast<const uint8_t*>(in.cdata().data());
            arrived.emplace_back(bytes, bytes + in.size());
            // A read appends to the buffer, so without this the next message would begin with the
            // bytes of this one.
            in.consume(in.size());
            Read(ws);
        });
    }

    // May be called at any time: before opening or during a write it does nothing, and the
    // handshake's or the write's handler calls it again.
    void Write() {
        if (!open || writing) return;
        With([this](auto& ws) { WriteTo(ws); });
    }

    template <class Ws>
    void WriteTo(Ws& ws) {
        if (out.empty()) {
            // Reached once the queue is empty, so the closing handshake follows all that was sent.
            // Clearing `open` keeps a later Write from starting a second one.
            if (closing) {
                open = false;
                ws.async_close(websocket::close_code::normal, [this](beast::error_code) {
                    closed = true;
                    // A pending read may have failed first and left its line, which is kept.
                    if (failure.empty()) failure = "closed";
                });
            }
            return;
        }
        writing = true;
        // The write reads straight from the front message, so that one stays in the queue until
        // the handler runs. Send may append meanwhile, as a deque's elements stay in place when it
        // grows at the end.
        ws.async_write(asio::buffer(out.front()), [this](beast::error_code ec, size_t) {
            writing = false;
            if (ec) return Fail(ec.message());
            out.pop_front();
            Write();
        });
    }
};

NativeWebSocketChannel::NativeWebSocketChannel(std::unique_ptr<Connection> connection) : c_(std::move(connection)) {}

// Defined here, where Connection is complete, because unique_ptr needs the whole type to delete
// it.
NativeWebSocketChannel::~NativeWebSocketChannel() = default;

// Gives back a channel even when the start failed; the caller learns of it from Closed and
// Failure. A CA file that cannot be read shows at once, a refused connection only after Take or
// Wait has run the handlers.
std::unique_ptr<NativeWebSocketChannel> NativeWebSocketChannel::Open(const WebSocketAddress& where,
                                                                     const std::string& caFile) {
    auto c = std::make_unique<Connection>();
    c->where = where;
    c->Start(caFile);
    return std::unique_ptr<NativeWebSocketChannel>(new NativeWebSocketChannel(std::move(c)));
}

std::unique_ptr<NativeWebSocketChannel> NativeWebSocketChannel::Open(const std::string& host, uint16_t port) {
    return Open(WebSocketAddress{false, host, port, "/"}, "");
}

// Copies the message, so the caller's bytes may go after the call. Once the channel is closed or
// closing, the message is dropped without a word.
void NativeWebSocketChannel::Send(std::span<const uint8_t> message) {
    if (c_->closed || c_->closing) return;
    c_->out.emplace_back(message.begin(), message.end());
    c_->Write();
}

std::vector<std::vector<uint8_t>> NativeWebSocketChannel::Take() {
    // Runs what is ready and does not block. Messages that arrived before a failure are still
    // handed over after it.
    c_->io.poll();
    return std::exchange(c_->arrived, {});
}

bool NativeWebSocketChannel::Closed() const { return c_->closed; }

const std::string& NativeWebSocketChannel::Failure() const { return c_->failure; }

bool NativeWebSocketChannel::IsOpen() const { return c_->open; }

void NativeWebSocketChannel::Wait(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(ms, 0));
    do {
        // An io_context that ran out of work counts as stopped and would run nothing more until
        // restarted. The restart after the loop leaves it ready for Take's poll.
        c_->io.restart();
        c_->io.run_one_until(end);
    } while (c_->arrived.empty() && !c_->closed && std::chrono::steady_clock::now() < end);
    c_->io.restart();
}

// Before the connection is open there is nobody to say goodbye to, so it fails at once and the
// queue is lost. Otherwise it runs the handlers itself for up to half a second, until the queue
// and the closing handshake are through.
void NativeWebSocketChannel::Close() {
    if (c_->closed || c_->closing) return;
    c_->closing = true;
    if (!c_->open) {
        c_->Fail("closed before it opened");
        return;
    }
    // Starts the closing handshake if the queue is empty; with a write under way it does nothing,
    // and that write's handler carries on.
    c_->Write();
    // What was sent (the seat's goodbye) goes before the program moves on.
    const auto end = std::chrono::steady_clock::now() + kCloseFor;
    while (!c_->closed && std::chrono::steady_clock::now() < end) {
        c_->io.restart();
        c_->io.run_one_until(end);
    }
    if (!c_->closed) c_->Fail("no goodbye from the server");
}

// The steady clock does not go back, but its zero is arbitrary: times from here compare with each
// other, not with a calendar.
int64_t NativeWebSocketChannel::NowNs() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace spaceduel
