#include "platform/net/native_web_socket_channel.h"

// Boost 1.74's coroutine header uses std::exchange without its header.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <deque>

#include "platform/net/room_message.h"

namespace spaceduel {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// A server that answers nothing within this is not there.
constexpr auto kConnectFor = std::chrono::seconds(5);
// Past this many messages not yet looked at, the server floods.
constexpr size_t kMostWaiting = 4096;
// The goodbye's bound: the program does not hang on a dead line.
constexpr auto kCloseFor = std::chrono::milliseconds(500);

}  // namespace

struct NativeWebSocketChannel::Connection {
    asio::io_context io;
    tcp::resolver resolver{io};
    websocket::stream<beast::tcp_stream> ws{io};
    std::string host;
    uint16_t port = 0;
    beast::flat_buffer in;
    std::deque<std::vector<uint8_t>> out;
    std::vector<std::vector<uint8_t>> arrived;
    bool open = false;
    bool writing = false;
    bool closing = false;  // asked to close once what was sent is through
    bool closed = false;
    std::string failure;

    void Fail(const std::string& why) {
        if (closed) return;
        closed = true;
        open = false;
        failure = "the room server's WebSocket at " + host + " port " + std::to_string(port) + ": " + why;
        beast::error_code ignored;
        beast::get_lowest_layer(ws).socket().close(ignored);
    }

    void Start() {
        resolver.async_resolve(host, std::to_string(port), [this](beast::error_code ec, tcp::resolver::results_type r) {
            if (ec) return Fail(ec.message());
            beast::get_lowest_layer(ws).expires_after(kConnectFor);
            beast::get_lowest_layer(ws).async_connect(r, [this](beast::error_code ec, const tcp::endpoint&) {
                if (ec) return Fail(ec == beast::error::timeout ? "no answer" : ec.message());
                beast::get_lowest_layer(ws).expires_never();
                ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
                ws.read_message_max(kMaxRoomMessageBytes);
                ws.binary(true);
                ws.async_handshake(host + ":" + std::to_string(port), "/", [this](beast::error_code ec) {
                    if (ec) return Fail("no WebSocket handshake (" + ec.message() + ")");
                    open = true;
                    Read();
                    Write();
                });
            });
        });
    }

    void Read() {
        ws.async_read(in, [this](beast::error_code ec, size_t) {
            if (ec == websocket::error::closed) return Fail("closed by the server");
            if (ec) return Fail(ec.message());
            if (!ws.got_binary()) return Fail("the server sent text, not room messages");
            if (arrived.size() >= kMostWaiting) return Fail("the server sends more than the game reads");
            const auto bytes = static_cast<const uint8_t*>(in.cdata().data());
            arrived.emplace_back(bytes, bytes + in.size());
            in.consume(in.size());
            Read();
        });
    }

    void Write() {
        if (!open || writing) return;
        if (out.empty()) {
            if (closing) {
                open = false;
                ws.async_close(websocket::close_code::normal, [this](beast::error_code) {
                    closed = true;
                    if (failure.empty()) failure = "closed";
                });
            }
            return;
        }
        writing = true;
        ws.async_write(asio::buffer(out.front()), [this](beast::error_code ec, size_t) {
            writing = false;
            if (ec) return Fail(ec.message());
            out.pop_front();
            Write();
        });
    }
};

NativeWebSocketChannel::NativeWebSocketChannel(std::unique_ptr<Connection> connection) : c_(std::move(connection)) {}

NativeWebSocketChannel::~NativeWebSocketChannel() = default;

std::unique_ptr<NativeWebSocketChannel> NativeWebSocketChannel::Open(const std::string& host, uint16_t port) {
    auto c = std::make_unique<Connection>();
    c->host = host;
    c->port = port;
    c->Start();
    return std::unique_ptr<NativeWebSocketChannel>(new NativeWebSocketChannel(std::move(c)));
}

void NativeWebSocketChannel::Send(std::span<const uint8_t> message) {
    if (c_->closed || c_->closing) return;
    c_->out.emplace_back(message.begin(), message.end());
    c_->Write();
}

std::vector<std::vector<uint8_t>> NativeWebSocketChannel::Take() {
    c_->io.poll();
    return std::exchange(c_->arrived, {});
}

bool NativeWebSocketChannel::Closed() const { return c_->closed; }

const std::string& NativeWebSocketChannel::Failure() const { return c_->failure; }

bool NativeWebSocketChannel::IsOpen() const { return c_->open; }

void NativeWebSocketChannel::Wait(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(ms, 0));
    do {
        c_->io.restart();
        c_->io.run_one_until(end);
    } while (c_->arrived.empty() && !c_->closed && std::chrono::steady_clock::now() < end);
    c_->io.restart();
}

void NativeWebSocketChannel::Close() {
    if (c_->closed || c_->closing) return;
    c_->closing = true;
    if (!c_->open) {
        c_->Fail("closed before it opened");
        return;
    }
    c_->Write();
    // What was sent (the seat's goodbye) goes before the program moves on.
    const auto end = std::chrono::steady_clock::now() + kCloseFor;
    while (!c_->closed && std::chrono::steady_clock::now() < end) {
        c_->io.restart();
        c_->io.run_one_until(end);
    }
    if (!c_->closed) c_->Fail("no goodbye from the server");
}

int64_t NativeWebSocketChannel::NowNs() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace spaceduel
