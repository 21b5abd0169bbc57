// spaceduel-server: rooms where two players meet by a short code, over UDP
// and WebSocket, and where anyone with the code may watch. It introduces the
// two sides, relays what they send each other and keeps their stream for
// watchers; it never reads their bytes.

#include <CLI/CLI.hpp>

// Boost 1.74's coroutine header uses std::exchange without its header.
#include <utility>

#include <boost/asio.hpp>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>

#include "server/redis_directory.h"
#include "rooms/room_server.h"

namespace {

void LogLine(const std::string& line) {
    // One line each, to the journal; the journal adds the time.
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

}  // namespace

// Reads the options, picks the directory, opens the server and runs the event loop until a signal.
// Returns 2 for a command line it cannot use, 1 when the directory does not answer or the server
// cannot be set up, and 0 after help, version or a stop by signal.
int main(int argc, char** argv) {
    using namespace spaceduel;
    CLI::App app{"spaceduel-server: rooms where two spaceduel players meet by a short code, and others watch."};
    ServerOptions options;
    // The defaults must be in place before the options are added: capture_default_str copies the
    // value of that moment into the help text.
    options.udpPort = kDefaultRoomPort;
    options.wsPort = kDefaultRoomWebSocketPort;
    RoomRules rules;
    std::string directory, name;
    app.add_option("--port", options.udpPort, "The UDP port of the game's windows")->capture_default_str();
    app.add_option("--ws-port", options.wsPort, "The WebSocket port of the pages (behind a TLS proxy)")
        ->capture_default_str();
    app.add_option("--bind", options.bind, "The address to listen on")->capture_default_str();
    app.add_option("--ws-bind", options.wsBind, "The WebSocket port's address, if not --bind (the TLS proxy's side)");
    app.add_option("--ws-proxy", options.wsProxy,
                   "The TLS proxy's address, whose X-Forwarded-For names the page's address");
    app.add_option("--directory", directory, "Share the room table with other servers: redis://HOST:PORT");
    app.add_option("--name", name, "How players reach this server, told to guests that asked another one")
        ->check([](const std::string& s) {
            // FindElsewhere ignores a name over this same limit, so a longer one would never reach
            // a guest. CLI11 takes an empty string from a check as valid.
            if (s.empty() || s.size() > kMaxServerNameBytes) return std::string("must be 1 to 62 characters");
            // A byte above 127 is refused either way: as a signed char it is negative and so below
            // the space, as an unsigned one it is over the limit.
            for (char c : s)
                if (c <= ' ' || c >= 127) return std::string("must be printable, without spaces");
            return std::string();
        });
    app.add_option("--max-rooms", rules.maxRooms, "The most rooms at once")
        ->capture_default_str()
        ->check(CLI::Range(size_t{1}, size_t{10000000}));
    app.set_version_flag("--version", std::string("spaceduel-server ") + SPACEDUEL_VERSION);
    try {
        // CLI11 reports --help and --version by throwing, and both types derive from ParseError,
        // so they must be caught before it or they would end with code 2.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::CallForVersion& version) {
        std::cout << version.what() << "\n";
        return 0;
    } catch (const CLI::ParseError& error) {
        // CLI11's words may quote the argument: one bounded, printable line.
        std::string what = std::string(error.what()).substr(0, 200);
        for (char& c : what)
            if (c < ' ' || c > '~') c = '?';
        std::cerr << "spaceduel-server: " << what << " (see --help)\n";
        return 2;
    }

    // Declared before io and the server so that it is destroyed after them: the server is handed
    // *table and not the ownership.
    std::unique_ptr<RoomDirectory> table;
    if (directory.empty()) {
        table = std::make_unique<LocalDirectory>();
    } else {
        const std::optional<RedisAddress> address = ParseRedisAddress(directory);
        if (!address) {
            std::cerr << "spaceduel-server: --directory must be redis://HOST:PORT, not '" << directory << "'\n";
            return 2;
        }
        if (name.empty()) {
            std::cerr << "spaceduel-server: --directory needs --name, how players reach this server\n";
            return 2;
        }
        auto redis = std::make_unique<RedisDirectory>(*address, name, LogLine);
        // The PING opens the connection that later calls reuse. If the directory goes away after
        // this, claims fail until it answers again.
        if (!redis->Reachable()) {
            std::cerr << "spaceduel-server: the room directory " << directory << " does not answer\n";
            return 1;
        }
        table = std::move(redis);
    }

    boost::asio::io_context io(1);
    std::unique_ptr<RoomServer> server;
    try {
        server = std::make_unique<RoomServer>(io, options, *table, rules, LogLine);
    } catch (const std::exception& e) {
        std::cerr << "spaceduel-server: cannot listen on " << options.bind << " (UDP " << options.udpPort
                  << ", WebSocket " << (options.wsBind.empty() ? options.bind : options.wsBind) << " " << options.wsPort
                  << "): " << e.what() << "\n";
        return 1;
    }
    // The signals arrive as a handler in the event loop, so io.stop() is called from ordinary code
    // and not inside a signal handler. A cancelled wait also calls it, with ec set, and does not
    // stop the loop.
    boost::asio::signal_set stop(io, SIGINT, SIGTERM);
    stop.async_wait([&](const boost::system::error_code& ec, int) {
        if (!ec) io.stop();
    });
    LogLine("spaceduel-server " SPACEDUEL_VERSION ": rooms on UDP port " + std::to_string(server->UdpPort()) +
            " and WebSocket port " + std::to_string(server->WsPort()) +
            (directory.empty() ? std::string() : ", directory " + directory + " as " + name));
    // Blocks until the handler above calls stop. The server still exists afterwards, so its rooms
    // can be counted.
    io.run();
    LogLine("spaceduel-server stopped with " + std::to_string(server->Rooms()) + " rooms open");
    return 0;
}
