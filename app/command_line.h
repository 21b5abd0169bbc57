#pragma once
// The game's command line:
//   spaceduel [--fullscreen] [--scale N] [--record FILE [--force] | --no-record]
//             [--watch FILE | --watch-room SERVER/ROOM] [--host [PORT] | --join HOST[:PORT] CODE | --join INVITATION]
//             [--server [HOST[:PORT]]] [--web-socket ws[s]://HOST[:PORT]/PATH] [--rollback TICKS]
//             [--computer 1|2|both [--level easy|normal|hard] [--computer-seed N]]
//             [--help] [--version]
// Parsing prints nothing and ends nothing: it says what the program should
// do, and main does it.

#include <cstdint>
#include <optional>
#include <string>

#include "app/settings.h"
#include "computer/computer_options.h"
#include "platform/net/host_port.h"
#include "platform/net/lockstep_platform.h"
#include "platform/net/web_socket_address.h"

namespace spaceduel {

// What was asked for; an option not given is left empty, so the saved
// settings stand for it.
struct CommandLine {
    std::optional<bool> fullscreen;  // --fullscreen: true
    std::optional<int> scale;        // --scale N, 1..kMaxScale
    std::optional<std::string> recordFile;
    bool force = false;  // --force: recordFile may be written over
    bool noRecord = false;
    std::optional<std::string> watchFile;
    // A room's duel to watch, on the room server at watchServer; the
    // room's code as CodeText shows it.
    std::optional<HostPort> watchServer;
    std::string watchRoom;
    // A network duel: this machine plays player 1 and waits for the other
    // on hostPort, or plays player 2 with the machine joinHost at joinPort.
    std::optional<int> hostPort;
    std::optional<std::string> joinHost;
    int joinPort = 0;
    std::string joinCode;  // the host's code, as DuelCodeFrom shows it
    // A duel in a room of a room server (room_invitation.h): the server as
    // written, HOST[:PORT], or empty for the game's own, started for this
    // run and told to the guest (--server with no address); without it,
    // the settings' server, if any, hosts a --host that names no port.
    std::optional<std::string> server;
    bool hostPortWritten = false;  // --host PORT: a duel without a room
    // The guest's invitation: the room's code (joinCode holds the duel's),
    // and its server, when it names one.
    std::string joinRoom;
    std::string joinServer;
    // Where this run's room server seats a page's rival window (--web-socket);
    // none: the settings' for their server, else the port after its UDP port.
    std::optional<WebSocketAddress> webSocket;
    // How many ticks the network duel plays ahead of the other machine's
    // keys, 0..kMostRollbackTicks (0: every key waits the input delay);
    // none: the default.
    std::optional<int> rollbackTicks;
    ComputerOptions computer;  // no seats: two people play
    // The seed of the computer's own choices; none: a fresh one each run.
    std::optional<uint32_t> computerSeed;
};

// The port of a network duel when none is given.
inline constexpr int kDefaultDuelPort = 47474;

enum class CommandAction {
    Run,           // play (or watch) with `options`
    PrintHelp,     // `text` to standard output, then exit with `exitStatus` (0)
    PrintVersion,  // likewise
    Refuse,        // `text`, one line, to standard error, then exit with `exitStatus` (2)
};

struct ParsedCommandLine {
    CommandAction action = CommandAction::Run;
    CommandLine options;
    std::string text;  // ends with a newline when there is any
    int exitStatus = 0;
};

// argv[0] is the program's own name and is not looked at. A refusal names
// the first thing wrong, quoted safely, and ends with the hint
// "run 'spaceduel --help' for the options".
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv);

// The settings this run plays with: the saved ones, with what the command
// line asked for on top. Only the game's own toggles are saved again; the
// command line's choices last for this run.
Settings ForThisRun(const Settings& saved, const CommandLine& line);

}  // namespace spaceduel
