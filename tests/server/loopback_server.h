/*
 * Lets a test run a real RoomServer and talk to it with plain blocking calls. LoopbackServer's
 * thread runs the server's io_context; Ask posts work there and waits on a future, while log lines
 * cross between threads under a mutex. WsClient has an io_context of its own that runs only inside
 * Receive, so a read can stay pending from one call to the next. Await repeats Receive until a
 * wanted message type comes or the time is up.
 */
#pragma once
// A room server on the loopback, its event loop on a thread of its own, and
// a WebSocket client (Beast's) for the tests to drive it with real sockets.

#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/room_message.h"
#include "rooms/room_server.h"

namespace spaceduel {

class LoopbackServer {
public:
    static ServerOptions Options() {
        ServerOptions o;
        o.bind = "127.0.0.1";
        return o;
    }
    explicit LoopbackServer(ServerOptions options = Options(), RoomRules rules = {}, RoomDirectory* directory = nullptr)
        : work_(boost::asio::make_work_guard(io_)) {
        // Made in the body rather than the initializer list, because its callback uses mutex_ and
        // log_, which are declared after server_. Without a directory from the caller the server
        // uses local_.
        server_ = std::make_unique<RoomServer>(io_, options, directory ? *directory : local_, rules,
                                               [this](const std::string& line) {
                                                   std::lock_guard lock(mutex_);
                                                   log_.push_back(line);
                                               });
        // Both ports are copied before the thread starts, so their getters need no trip to the
        // server's thread.
        udpPort_ = server_->UdpPort();
        wsPort_ = server_->WsPort();
        thread_ = std::thread([this] { io_.run(); });
    }
    ~LoopbackServer() {
        // stop() makes run() return despite the work guard; the server is destroyed only after the
        // join, when no handler can be running.
        io_.stop();
        thread_.join();
        server_.reset();
    }
    uint16_t UdpPort() const { return udpPort_; }
    uint16_t WsPort() const { return wsPort_; }

    // Runs on the server's own thread, and waits for the answer.
    template <typename F>
    auto Ask(F f) {
        // The caller blocks in get() until the server's thread has run f, so calling this on that
        // thread would wait for itself for ever. An exception from f comes out of get().
        std::packaged_task<decltype(f(std::declval<RoomServer&>()))()> task([&] { return f(*server_); });
        auto answer = task.get_future();
        boost::asio::post(io_, [&task] { task(); });
        return answer.get();
    }
    size_t Rooms() {
        return Ask([](RoomServer& s) { return s.Rooms(); });
    }
    size_t WsSessions() {
        return Ask([](RoomServer& s) { return s.WsSessions(); });
    }

    bool Logged(const std::string& part) {
        std::lock_guard lock(mutex_);
        for (const std::string& line : log_)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    // Waits up to `ms` for a line with `part`.
    bool AwaitLogged(const std::string& part, int ms) {
        // Looks every 20 ms and once more at the end: with ms = 50 it checks at about 0, 20, 40
        // and 60, and with 0 it still checks once.
        for (int waited = 0; waited < ms; waited += 20) {
            if (Logged(part)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return Logged(part);
    }

private:
    // io_ and local_ come before server_, which holds on to them, so they are destroyed after it.
    boost::asio::io_context io_;
    // Keeps run() from returning whenever the server has nothing pending.
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
    LocalDirectory local_;
    std::unique_ptr<RoomServer> server_;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> log_;
    uint16_t udpPort_ = 0, wsPort_ = 0;
};

// A page's end of the server: binary WebSocket messages.
class WsClient {
public:
    // `receiveBuffer`: a small one makes a client that reads slowly.
    // `forwardedFor`: the header a TLS proxy would add.
    explicit WsClient(uint16_t port, int receiveBuffer = 0, const std::string& forwardedFor = "") : ws_(io_) {
        namespace asio = boost::asio;
        auto& socket = ws_.next_layer();
        socket.open(asio::ip::tcp::v4());
        // Set before connect, since the TCP handshake already settles the window scale; 0 keeps
        // the system's default.
        if (receiveBuffer > 0) socket.set_option(asio::socket_base::receive_buffer_size(receiveBuffer));
        socket.connect({asio::ip::make_address("127.0.0.1"), port});
        if (!forwardedFor.empty()) {
            ws_.set_option(boost::beast::websocket::stream_base::decorator(
                [forwardedFor](boost::beast::websocket::request_type& r) { r.set("X-Forwarded-For", forwardedFor); }));
        }
        // A refused handshake is kept in closed_ instead of thrown, so a test can check for it; a
        // failing open or connect above does throw.
        boost::beast::error_code refused;
        ws_.handshake("127.0.0.1", "/", refused);
        closed_ = static_cast<bool>(refused);
        ws_.binary(true);
    }
    void Send(const RoomMessage& m) { SendBytes(EncodeRoomMessage(m)); }
    void SendBytes(const std::vector<uint8_t>& bytes) {
        // A write error is dropped: closed_ changes only through the handshake or a read.
        boost::beast::error_code ec;
        ws_.write(boost::asio::buffer(bytes), ec);
    }
    void SendText(const std::string& text) {
        boost::beast::error_code ec;
        // The text mode sticks to the stream, so it is switched back after this one message.
        ws_.text(true);
        ws_.write(boost::asio::buffer(text), ec);
        ws_.binary(true);
    }
    // The next message, waiting at most `ms`; nothing on the timeout or
    // once the server closed the connection (Closed()).
    std::optional<RoomMessage> Receive(int ms) {
        // A read left over from a call that timed out is still running, and a stream allows only
        // one at a time, so it is picked up again rather than started anew.
        if (!reading_ && !closed_) {
            reading_ = true;
            ws_.async_read(buffer_, [this](boost::beast::error_code ec, size_t) {
                reading_ = false;
                if (ec)
                    closed_ = true;
                else
                    got_ = true;
            });
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        // The context stops once it runs out of work, as after a finished read; without restart()
        // the next run would return at once.
        io_.restart();
        while (reading_ && std::chrono::steady_clock::now() < end) io_.run_one_until(end);
        if (!got_) return std::nullopt;
        got_ = false;
        const auto data = buffer_.cdata();
        std::optional<RoomMessage> m = DecodeRoomMessage({static_cast<const uint8_t*>(data.data()), data.size()});
        // Reads append to the buffer, so it is emptied before the next one, but only after
        // decoding, as data points into it.
        buffer_.consume(buffer_.size());
        return m;
    }
    template <typename T>
    std::optional<T> Await(int ms) {
        // One deadline covers all the messages, and those of other types are dropped: with ms =
        // 1000, a wrong one after 300 ms leaves 700 for the rest.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            const int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
            // left is cut to whole milliseconds, so a last 0.4 ms would become 0; at least 1 is
            // waited.
            if (std::optional<RoomMessage> m = Receive(std::max(1, left)))
                if (const T* t = std::get_if<T>(&*m)) return *t;
            // On a closed connection Receive returns at once, and the loop would spin until the
            // deadline.
            if (closed_) break;
        }
        return std::nullopt;
    }
    // The server closed the connection (or never took it).
    bool Closed() const { return closed_; }

private:
    boost::asio::io_context io_;
    boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws_;
    boost::beast::flat_buffer buffer_;
    bool reading_ = false, got_ = false, closed_ = false;
};

}  // namespace spaceduel
