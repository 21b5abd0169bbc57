/*
 * Plays a native window's seat and a page's seat against a loopback server, and checks that the
 * window's seat goes over from UDP to a WebSocket and that what the two send arrives whole and in
 * order. Meet brings the pair together with either one as host, PumpUntil then serves both by
 * turns on the test's own thread, and Heard empties a link's queue. To disturb the line, a small
 * TCP proxy on a thread of its own can stand before the server and cut connections. For TLS, nginx
 * stands there instead. The duel tests wait for both partners before they send.
 */
#include "platform/net/room_seat_link.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <signal.h>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../server/loopback_server.h"
#include "platform/net/native_web_socket_channel.h"
#include "platform/net/relay_link.h"
#include "platform/net/room_carrier.h"
#include "platform/net/room_stream.h"

namespace spaceduel {
namespace {

constexpr uint32_t kBuild = 7;
using Clock = std::chrono::steady_clock;

// A TCP proxy to the server's WebSocket port that can cut every connection
// through it and take none for a while, as a line that drops does.
class LineToServer {
public:
    // Binding to port 0 takes a free port of the system's choosing, which Port() then tells.
    explicit LineToServer(uint16_t serverPort)
        : serverPort_(serverPort), acceptor_(io_, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
        // The first accept is queued before the thread starts, since run() returns at once when it
        // finds no work.
        Accept();
        thread_ = std::thread([this] { io_.run(); });
    }
    // An accept is nearly always pending, so without stop() the loop would not end and the join
    // would hang. The join comes before the members the thread uses are destroyed.
    ~LineToServer() {
        io_.stop();
        thread_.join();
    }
    uint16_t Port() const { return acceptor_.local_endpoint().port(); }
    // Posted to the proxy's thread, because the handlers there use sockets_ and refusingUntil_
    // without a lock. The call returns at once, perhaps before a socket is closed. With 2000,
    // whatever connects in the 2 s after the cut is dropped too.
    void Cut(std::chrono::milliseconds refusing) {
        boost::asio::post(io_, [this, refusing] {
            refusingUntil_ = Clock::now() + refusing;
            for (const auto& s : sockets_) {
                boost::system::error_code ignored;
                s->close(ignored);
            }
            sockets_.clear();
        });
    }

private:
    using Socket = std::shared_ptr<boost::asio::ip::tcp::socket>;
    void Accept() {
        acceptor_.async_accept([this](boost::system::error_code ec, boost::asio::ip::tcp::socket accepted) {
            if (ec) return;
            // While refusing, the accepted socket is simply destroyed as the handler ends: the
            // client gets a connection that closes at once, not a refused one.
            if (Clock::now() >= refusingUntil_) {
                auto near = std::make_shared<boost::asio::ip::tcp::socket>(std::move(accepted));
                auto far = std::make_shared<boost::asio::ip::tcp::socket>(io_);
                boost::system::error_code refused;
                // A blocking connect, which holds up the proxy's other traffic until it is done.
                // If the server does not take it, both sockets go and the client finds its
                // connection closed.
                far->connect({boost::asio::ip::make_address("127.0.0.1"), serverPort_}, refused);
                if (!refused) {
                    sockets_.insert(near);
                    sockets_.insert(far);
                    Pass(near, far);
                    Pass(far, near);
                }
            }
            // Each accept takes one connection, so the next must be asked for here, also after one
            // that was dropped.
            Accept();
        });
    }
    // Carries one direction; a connection has two of these running. Each chunk is written out
    // whole before the next read is asked for, which keeps the bytes in order.
    void Pass(const Socket& from, const Socket& to) {
        auto buffer = std::make_shared<std::array<uint8_t, 4096>>();
        // The handler's copies of the shared pointers keep both sockets and the buffer alive while
        // the read is pending, even after Cut has emptied the set.
        from->async_read_some(boost::asio::buffer(*buffer), [=, this](boost::system::error_code ec, size_t n) {
            boost::system::error_code ignored;
            // When one direction ends or fails, both sockets are closed, so that the read pending
            // in the other direction ends as well.
            if (ec || boost::asio::write(*to, boost::asio::buffer(*buffer, n), ignored) != n) {
                from->close(ignored);
                to->close(ignored);
                return;
            }
            Pass(from, to);
        });
    }

    uint16_t serverPort_;
    // Declared before the acceptor and the sockets, which are built on it and so must be destroyed
    // first.
    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::set<Socket> sockets_;
    // Starts at the clock's epoch, already past, so connections are taken from the beginning.
    Clock::time_point refusingUntil_{};
    std::thread thread_;
};

// A window's seat through the loopback server, and a page's beside it: its
// RelayLink over a WebSocket, as the page has them.
struct WindowAndPage {
    std::unique_ptr<RoomSeatLink> window;
    std::unique_ptr<NativeWebSocketChannel> pageSocket;
    // Uses *pageSocket by reference, so it is declared after it and destroyed before it.
    std::unique_ptr<RelayLink> page;

    // Services both until `done`, or `ms` have gone.
    bool PumpUntil(const std::function<bool()>& done, int ms = 5000) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            window->Service(2);
            pageSocket->Wait(2);
            page->Service(0);
            // With no `done` the loop runs its full time and the result is false; the tests use
            // that to let time pass with both seats still served.
            if (done && done()) return true;
        }
        // A last look once the time is up. As `done` may be called many times, those that collect
        // messages add to their lists and do not start afresh.
        return done && done();
    }
};

// `windowWsPort`: where the window looks for the server's WebSocket (0: where it is);
// `windowWebSocket`, trusting `caFile`: the same, at any address.
WindowAndPage Meet(const LoopbackServer& server, bool windowHosts, uint16_t windowWsPort = 0,
                   std::optional<WebSocketAddress> windowWebSocket = std::nullopt, const std::string& caFile = "") {
    WindowAndPage w;
    std::string error;
    w.pageSocket = NativeWebSocketChannel::Open("127.0.0.1", server.WsPort());
    w.page = std::make_unique<RelayLink>(*w.pageSocket, kBuild);
    std::unique_ptr<RoomCarrier> carrier;
    if (windowHosts) {
        carrier = RoomCarrier::MakeRoom("127.0.0.1", server.UdpPort(), true, 2000, error);
        EXPECT_TRUE(carrier) << error;
        // EXPECT and a return, since gtest's ASSERT works only in functions returning void. The
        // caller gets a null window and must check it before pumping.
        if (!carrier) return w;
        w.page->JoinRoom(*ParseRoomCode(carrier->Code()));
        // The page meets the host at its datagrams' address and says hello
        // there, before the host knows it should move.
        const auto end = Clock::now() + std::chrono::seconds(3);
        while (!w.page->Met() && Clock::now() < end) {
            carrier->Take(2);
            w.pageSocket->Wait(2);
            w.page->Service(0);
        }
        EXPECT_TRUE(w.page->Met());
        EXPECT_TRUE(carrier->OtherIsPage());
    } else {
        // The room's code has to come from the server, so the page is served until it has one;
        // only then can the window join by it.
        w.page->MakeRoom();
        const auto end = Clock::now() + std::chrono::seconds(3);
        while (!w.page->Code() && Clock::now() < end) {
            w.pageSocket->Wait(10);
            w.page->Service(0);
        }
        EXPECT_TRUE(w.page->Code());
        if (!w.page->Code()) return w;
        carrier = RoomCarrier::JoinRoom("127.0.0.1", server.UdpPort(), CodeText(*w.page->Code()), true, 2000, error);
        EXPECT_TRUE(carrier) << error;
        if (!carrier) return w;
    }
    const WebSocketAddress webSocket = windowWebSocket.value_or(
        WebSocketAddress{false, "127.0.0.1", windowWsPort != 0 ? windowWsPort : server.WsPort(), "/"});
    // The carrier is moved in: the seat taken over UDP belongs to the link from here on.
    w.window = RoomSeatLink::Over(std::move(carrier), windowHosts, kBuild, webSocket, caFile, error);
    EXPECT_TRUE(w.window) << error;
    return w;
}

// The partner's messages that are not its greeting.
std::vector<NetMessage> Heard(NetLink& link) {
    std::vector<NetMessage> got;
    // Reads until nothing is left, so a call also serves to clear away what came earlier.
    while (std::optional<NetMessage> m = link.Next())
        if (!std::holds_alternative<HelloMessage>(*m)) got.push_back(*m);
    return got;
}

// The parameter is Meet's windowHosts: true when the window makes the room, false when the page
// does.
class WindowAgainstPage : public ::testing::TestWithParam<bool> {};

TEST_P(WindowAgainstPage, TheSeatMovesToTheWebSocketAndTheDuelGoesThereInOrder) {
    LoopbackServer server;
    WindowAndPage w = Meet(server, GetParam());
    ASSERT_TRUE(w.window);
    ASSERT_TRUE(w.PumpUntil([&] { return w.window->HasPartner() && w.page->HasPartner(); }))
        << "window partner " << w.window->HasPartner() << ", page partner " << w.page->HasPartner();
    EXPECT_TRUE(w.window->WithPage());
    EXPECT_STREQ(w.window->PathText(), "relayed");
    // The log names the window's seat, which is the host's or the guest's according to the
    // parameter.
    EXPECT_TRUE(server.Logged(std::string("the ") + (GetParam() ? "host" : "guest") + " is back from ws"));

    // Past a few of the seat's seconds: its old way (UDP) says nothing any
    // more, so the server keeps it on the WebSocket.
    w.PumpUntil(nullptr, 2500);
    const SealedMessage small{false, {1, 2, 3}};
    const SealedMessage large{false, std::vector<uint8_t>(kMaxSealedBytes, 0x5a)};  // in several pieces
    // The two ends send in opposite orders, so a small message that overtook the pieces of a large
    // one, or fell behind them, would show in one of the lists.
    w.window->Send(small);
    w.window->Send(large);
    w.page->Send(large);
    w.page->Send(small);
    std::vector<NetMessage> atPage, atWindow;
    w.PumpUntil([&] {
        for (NetMessage& m : Heard(*w.page)) atPage.push_back(m);
        for (NetMessage& m : Heard(*w.window)) atWindow.push_back(m);
        return atPage.size() >= 2 && atWindow.size() >= 2;
    });
    EXPECT_EQ(atPage, (std::vector<NetMessage>{small, large}));
    EXPECT_EQ(atWindow, (std::vector<NetMessage>{large, small}));
    EXPECT_FALSE(server.Logged("is back from udp")) << "a seat went back to its datagrams";

    // The window leaves through the WebSocket, and the page hears it.
    w.window->Bye();
    EXPECT_TRUE(w.PumpUntil([&] { return w.page->PartnerGone(); }));
}

TEST_P(WindowAgainstPage, AWindowWhoseWebSocketDropsComesBackAndTheDuelLosesNothing) {
    LoopbackServer server;
    LineToServer line(server.WsPort());
    WindowAndPage w = Meet(server, GetParam(), line.Port());
    ASSERT_TRUE(w.window);
    ASSERT_TRUE(w.PumpUntil([&] { return w.window->HasPartner() && w.page->HasPartner(); }));
    w.PumpUntil(nullptr, 2500);
    // Drops whatever came before the cut, so the lists compared below hold only what was sent
    // after it.
    Heard(*w.window);
    Heard(*w.page);

    // The window's line drops for 2 s; both go on sending meanwhile.
    line.Cut(std::chrono::milliseconds(2000));
    std::vector<NetMessage> toPage, toWindow;
    // The first byte gives the order, 0 to 2, and the second the direction: 1 to the page, 2 to
    // the window. A lost, swapped or misdirected message is thus told apart.
    for (uint8_t i = 0; i < 3; ++i) {
        toPage.push_back(SealedMessage{false, {i, 1}});
        toWindow.push_back(SealedMessage{false, {i, 2}});
    }
    for (const NetMessage& m : toPage) w.window->Send(m);
    // The page sends half a second into the 2 s cut, when the window has been gone for a while and
    // cannot be back yet.
    w.PumpUntil(nullptr, 500);
    for (const NetMessage& m : toWindow) w.page->Send(m);
    std::vector<NetMessage> atPage, atWindow;
    EXPECT_TRUE(w.PumpUntil([&] {
        for (NetMessage& m : Heard(*w.page)) atPage.push_back(m);
        for (NetMessage& m : Heard(*w.window)) atWindow.push_back(m);
        return atPage.size() >= toPage.size() && atWindow.size() >= toWindow.size();
    }, 8000));
    // A little longer after the lists are full, so that a message delivered twice by the return
    // would turn up as an extra one.
    w.PumpUntil(nullptr, 200);
    for (NetMessage& m : Heard(*w.page)) atPage.push_back(m);
    for (NetMessage& m : Heard(*w.window)) atWindow.push_back(m);
    EXPECT_EQ(atPage, toPage);
    EXPECT_EQ(atWindow, toWindow);
    EXPECT_FALSE(w.window->PartnerGone());
    EXPECT_FALSE(w.page->PartnerGone());
}

// The window hosts here in every run, so this is a plain TEST. The parameterised ones run under
// the prefix EitherSeat, and the two kinds do not mix in one suite.
TEST(WindowAgainstPage, AWindowHostWhoseWebSocketDropsAfterTheDuelComesBackForItsStreamsLastLines) {
    LoopbackServer server;
    LineToServer line(server.WsPort());
    WindowAndPage w = Meet(server, true, line.Port());
    ASSERT_TRUE(w.window);
    ASSERT_TRUE(w.PumpUntil([&] { return w.window->HasPartner() && w.page->HasPartner(); }));
    RoomStreamSender sender;
    w.window->StreamTo(&sender);
    const std::string duel = "# ms 0\n0 Enter\n";
    sender.Wrote(duel.data(), duel.size());
    // The first lines are taken before the line drops, which leaves only the run's end to go over
    // the connection that comes back.
    ASSERT_TRUE(w.PumpUntil([&] { return sender.AllTaken(); }));

    // The duel is over, and the window's line drops before the run's end goes.
    w.window->Send(ByeMessage{});
    w.window->Close();
    line.Cut(std::chrono::milliseconds(1500));
    const std::string end = "# end polls 9000\n";
    sender.Wrote(end.data(), end.size());
    // Called in place of PumpUntil, so the page is not served meanwhile. The window must come back
    // and get the last line taken within this one call; its limit leaves ample room beyond the 1.5
    // s cut.
    w.window->SendStreamOut(8000);
    EXPECT_TRUE(sender.AllTaken());
    EXPECT_TRUE(server.Logged("the host is back from ws"));
    // Its goodbye goes on the line that came back.
    w.window->Bye();
    EXPECT_TRUE(w.PumpUntil([&] { return w.page->PartnerGone(); }));
    EXPECT_EQ(w.page->GoneReason(), "the other machine has left");
}

INSTANTIATE_TEST_SUITE_P(EitherSeat, WindowAgainstPage, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& seat) {
                             // Bool() runs each parameterised test twice, and these names tell the
                             // runs apart in the results.
                             return seat.param ? "WindowHosts" : "PageHosts";
                         });

TEST(WindowAgainstPage, AWebSocketPortTheWindowCannotReachEndsItsSeatWithALine) {
    // The temporary server is gone at the end of the statement, which leaves a port that was just
    // free to use and has no listener.
    uint16_t nobody = 0;
    { nobody = LoopbackServer().WsPort(); }
    LoopbackServer server;
    WindowAndPage w = Meet(server, false, nobody);
    ASSERT_TRUE(w.window);
    // The real server still answers over UDP, so the window gets its seat in Meet; only the move
    // to the WebSocket fails, and that must end the seat.
    EXPECT_TRUE(w.PumpUntil([&] { return w.window->PartnerGone(); }, 8000));
    EXPECT_FALSE(w.window->HasPartner());
    EXPECT_NE(w.window->GoneReason().find("WebSocket"), std::string::npos) << w.window->GoneReason();
}

TEST(NativeWebSocketChannel, ANoServerClosesWithALine) {
    // A port of the loopback that nobody listens on: the server's, once it is gone.
    uint16_t port = 0;
    { port = LoopbackServer().WsPort(); }
    std::unique_ptr<NativeWebSocketChannel> c = NativeWebSocketChannel::Open("127.0.0.1", port);
    const uint8_t request[] = {1};
    c->Send(request);  // kept until it opens, which it never does
    const auto end = Clock::now() + std::chrono::seconds(6);
    while (!c->Closed() && Clock::now() < end) c->Wait(50);
    // Closed and open are checked apart, because a channel still connecting is neither.
    EXPECT_TRUE(c->Closed());
    EXPECT_FALSE(c->IsOpen());
    EXPECT_NE(c->Failure().find("ws://127.0.0.1:" + std::to_string(port) + "/"), std::string::npos) << c->Failure();
    EXPECT_TRUE(c->Take().empty());
}

// The server's WebSocket port behind nginx, terminating TLS at /rooms as
// the README deploys it, under a CA made for the test (tls_proxy.sh).
class BehindTlsProxy : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the folder's name keeps test processes running side by side out of
        // each other's files.
        dir_ = std::filesystem::temp_directory_path() / ("spaceduel-tls-" + std::to_string(::getpid()));
        // The script is given the folder and the port to pass on to. Its error output is joined to
        // its normal output, so a failure's message can be read from the same pipe.
        const std::string command = std::string("bash ") + SPACEDUEL_TLS_PROXY + " " + dir_.string() + " " +
                                    std::to_string(server_.WsPort()) + " 2>&1";
        std::FILE* told = ::popen(command.c_str(), "r");
        ASSERT_NE(told, nullptr);
        char line[512] = {};
        const bool said = std::fgets(line, sizeof line, told) != nullptr;
        // Waits for the script to end. Its one line is the proxy's port only if the status is 0;
        // otherwise it is shown as the reason. nginx runs on after the script, so TearDown has to
        // stop it.
        const int status = ::pclose(told);
        ASSERT_TRUE(said && status == 0) << "the TLS proxy did not start: " << line;
        port_ = static_cast<uint16_t>(std::stoi(line));
    }
    void TearDown() override {
        std::ifstream pid(dir_ / "nginx.pid");
        // gtest runs TearDown even when SetUp failed, so the pid file may be missing. The pid must
        // be above 0, as kill with 0 would signal the test's own process group.
        if (int nginx = 0; pid >> nginx && nginx > 0) ::kill(nginx, SIGTERM);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    WebSocketAddress At(const std::string& host) const { return {true, host, port_, "/rooms"}; }
    std::string File(const char* name) const { return (dir_ / name).string(); }
    // The window's WebSocket upgrades the proxy passed on, by their user agent.
    int WindowSeats() const {
        // Opened afresh at each call, since nginx may have added lines; a log that is not there
        // counts as 0.
        std::ifstream log(dir_ / "access.log");
        int seats = 0;
        for (std::string line; std::getline(log, line);)
            seats += line.find("\"GET /rooms HTTP/1.1\" 101 \"spaceduel\"") != std::string::npos;
        return seats;
    }

    // Built with the fixture, before SetUp, which needs its port for the script.
    LoopbackServer server_;
    std::filesystem::path dir_;
    uint16_t port_ = 0;
};

TEST_F(BehindTlsProxy, TheWindowsSeatMovesToItsWssAddressAndTheDuelGoesThere) {
    // The port of 0 has no effect here, as the full address given after it is used instead.
    WindowAndPage w = Meet(server_, true, 0, At("localhost"), File("ca.pem"));
    ASSERT_TRUE(w.window);
    ASSERT_TRUE(w.PumpUntil([&] { return w.window->HasPartner() && w.page->HasPartner(); }))
        << w.window->GoneReason();
    EXPECT_TRUE(w.window->WithPage());
    const SealedMessage sealed{false, std::vector<uint8_t>(kMaxSealedBytes, 0x33)};
    w.window->Send(sealed);
    w.page->Send(sealed);
    std::vector<NetMessage> atPage, atWindow;
    w.PumpUntil([&] {
        for (NetMessage& m : Heard(*w.page)) atPage.push_back(m);
        for (NetMessage& m : Heard(*w.window)) atWindow.push_back(m);
        return !atPage.empty() && !atWindow.empty();
    });
    EXPECT_EQ(atPage, std::vector<NetMessage>{sealed});
    EXPECT_EQ(atWindow, std::vector<NetMessage>{sealed});
    // The proxy logs an upgrade once its connection ends.
    w.window->Bye();
    EXPECT_TRUE(w.PumpUntil([&] { return w.page->PartnerGone(); }));
    const auto end = Clock::now() + std::chrono::seconds(2);
    while (WindowSeats() == 0 && Clock::now() < end) w.PumpUntil(nullptr, 50);
    // The page connects straight to the server and not through the proxy, so the one upgrade is
    // the window's.
    EXPECT_EQ(WindowSeats(), 1);
}

struct Refusal {
    const char* name;
    const char* host;
    const char* caFile;  // in the proxy's folder; "" for the machine's trust alone
    const char* why;
};

TEST_F(BehindTlsProxy, ACertificateTheWindowCannotTrustClosesWithOneLineSayingWhy) {
    // The reasons in brackets are OpenSSL's wording. The third case reaches the same proxy as
    // "localhost" does and trusts the right CA; it fails on the address alone.
    const Refusal cases[] = {
        {"a CA that signed nothing of the proxy's", "localhost", "stranger-ca.pem",
         "its certificate is refused (unable to get local issuer certificate)"},
        {"the machine's CAs alone", "localhost", "", "its certificate is refused (unable to get local issuer"},
        {"an address the certificate does not name", "127.0.0.1", "ca.pem",
         "its certificate is refused (IP address mismatch)"},
        {"a CA file that is no certificates", "localhost", "nginx.conf", "cannot be read as certificates"},
        {"a CA file that is not there", "localhost", "none.pem", "cannot be read as certificates"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty name must stay empty: File("") would give the folder's own path, and the
        // channel would be told of a CA file after all.
        const std::string caFile = *c.caFile != 0 ? File(c.caFile) : "";
        std::unique_ptr<NativeWebSocketChannel> socket = NativeWebSocketChannel::Open(At(c.host), caFile);
        const uint8_t request[] = {1};
        // Sent before the outcome is known; after the refusal the channel must still have nothing
        // to Take.
        socket->Send(request);
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (!socket->Closed() && Clock::now() < end) socket->Wait(50);
        EXPECT_TRUE(socket->Closed());
        EXPECT_FALSE(socket->IsOpen());
        EXPECT_NE(socket->Failure().find(c.why), std::string::npos) << socket->Failure();
        EXPECT_NE(socket->Failure().find("wss://" + std::string(c.host) + ":" + std::to_string(port_) + "/rooms"),
                  std::string::npos) << socket->Failure();
        EXPECT_EQ(socket->Failure().find('\n'), std::string::npos);
        EXPECT_TRUE(socket->Take().empty());
    }
    // The certificate is refused during the TLS handshake, before the upgrade request could go, so
    // no case leaves an upgrade in the proxy's log.
    EXPECT_EQ(WindowSeats(), 0);
}

}  // namespace
}  // namespace spaceduel
