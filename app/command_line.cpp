/*
 * Turns the words of the command line into a CommandLine, or into a finished text and exit status
 * when there is nothing to run. CLI11 splits the words first and fills local strings; the code
 * after it checks their values and which options go together, and returns at the first thing wrong
 * through Refusal. The checks run in a fixed order, because later ones read fields that earlier
 * ones filled in. Where CLI11 itself refuses the line, ValueMismatch goes over the words again to
 * find a plainer reason. ForThisRun lays the display choices of an accepted line over the saved
 * settings.
 */
#include "app/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>
#include <vector>

#include "core/printable_text.h"
#include "platform/net/duel_code.h"
#include "platform/net/host_port.h"
#include "platform/net/room_message.h"
#include "platform/net/room_invitation.h"

#ifndef SPACEDUEL_VERSION
#error "SPACEDUEL_VERSION is the project's version, given by the build"
#endif

namespace spaceduel {

namespace {

// How much of a message of CLI11's own is shown: enough for what it says.
constexpr size_t kMaxLibraryMessage = 80;

constexpr const char* kHint = "run 'spaceduel --help' for the options";

// Help text printed as it stands, spacing and line breaks included, so the columns are lined up by
// hand. Nothing here is derived from the code: the port 47474, for one, is typed out, and has to
// be changed along with kDefaultDuelPort.
constexpr const char* kKeys = R"(Keys:
                        player 1            player 2
  turn left / right     Left / Right        a / d
  thrust                Up                  w
  brake                 Down                x
  right weapon          PgUp                e
  left weapon           Home                q
  special 1             PgDn                c
  special 2             End                 z
  choose a ship         Left / Right        a / d
  confirm the ship      Enter               Space
  shop: move            Up / Down           w / x
  shop: buy             Left / Right        a / d

A letter is the key marked with it, whatever the keyboard's layout; Shift and
Caps Lock make no difference. These are the default keys, the ones the game's
screens show: each player may put any action on another key in the settings
file ([keys.player1] and [keys.player2], see the README).

  Esc                   go on from the controls screen and after the settlement
                        (with the computer in both seats it goes on by itself)
  Ctrl-Q                end the game, on every screen
  Pause or F9           pause until the next key; so does leaving the window
  F8                    sound off / on
  F11 or Alt+Enter      full screen on / off
  F12                   screenshot (the window names its file)

Game controllers (the first one plugged in plays player 1, the second player 2):
  d-pad or left stick   turn left / right, thrust (up), brake (down); also the
                        selection and the shop, as the player's keys do
  A                     confirm the ship
  R / L shoulder        right weapon / left weapon
  X / Y                 special 1 / special 2
  Start or Back         Esc
Their buttons can be changed in the settings file as keys can ([pad.player1]
and [pad.player2]).

A network duel (--host on one machine, --join on the other; port 47474 unless
given): the host shows a code such as K7Q-4MZ, and the other player joins with
it (spaceduel --join HOST K7Q-4MZ); the link between the two machines is
encrypted with it. Each machine's keyboard plays its own player, with either
player's keys; Esc on the controls screen, Ctrl-Q in a duel and a pause act
on both machines.

Through a room server (--server HOST[:PORT] for this run, or the settings'
[network] server): --host makes a room and shows the invitation, such as
rooms.example.org/HJK7MN/K7Q-4MZ, and the other player joins with it
(spaceduel --join INVITATION); the server carries the duel where the two
machines cannot reach each other, and never learns the duel's code. --server
with no address starts the game's own room server for a LAN party. Against a
player on a web page the window goes to the server's WebSocket: the port after
its UDP port, or --web-socket wss://rooms.example.org/rooms (or the settings'
[network] web_socket) where a TLS proxy stands in front of it.

Exit status of a network duel: 0 played to its end (or cancelled with Esc
before it began); 3 could not connect (no answer, a wrong code, another
version, the port taken); 4 the other machine left or went silent; 5 the two
games went different ways. 2 is a bad command line, as for every run.

A room's duel is watched with --watch-room SERVER/ROOM (the room server, with
its port unless it is 47475, and the room's code, such as
rooms.example.org/HJK7MN): from its start, unseen, to a few seconds behind the
players, then at their pace that far behind.

While watching a recording or a room:
  Esc or Ctrl-Q         end the watching
  Pause or F9           pause (then Esc goes on, and a second Esc ends it)
  Tab (held)            run 8 times as fast)";

// The help's last words: where everything else is told.
constexpr const char* kManual = "\n\nThe whole manual, the settings file included: man 6 spaceduel";

// Builds the one-line refusal that the checks below return: --force alone, for example, gives
// "spaceduel: --force needs --record; run 'spaceduel --help' for the options". Nothing is escaped
// here, so a caller quotes the player's own words with PrintableQuote before passing them in. The
// options stay at their defaults, whatever had been read before the refusal.
ParsedCommandLine Refusal(const std::string& what) {
    ParsedCommandLine result;
    result.action = CommandAction::Refuse;
    result.text = "spaceduel: " + what + "; " + kHint + "\n";
    result.exitStatus = 2;
    return result;
}

// substr cuts the length down to what is there, so a text shorter than the prefix compares unequal
// instead of reading past its end.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// CLI11 refuses a flag given a value and an option given none; these name
// the option in the player's terms. Empty when neither is found.
std::string ValueMismatch(int argc, const char* const* argv) {
    static constexpr std::string_view kFlags[] = {"--fullscreen", "--no-record", "--force", "--help", "--version"};
    static constexpr std::string_view kValued[][2] = {{"--scale", "a whole number from 1 to 8"},
                                                      {"--record", "a file name"},
                                                      {"--watch", "a file name"},
                                                      {"--watch-room", "the room server and the room's code"},
                                                      {"--join", "a machine's name or address and the host's code, or an invitation"},
                                                      {"--web-socket", "a WebSocket address"},
                                                      {"--computer", "1, 2 or both"},
                                                      {"--level", "easy, normal or hard"},
                                                      {"--computer-seed", "a whole number from 0 to 4294967295"}};
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") break;
        for (std::string_view flag : kFlags) {
            // The length is tested before the character after the name is read. In --fullscreen=no
            // the name takes 12 characters, arg[12] is '=', and the message quotes the "no" after
            // it.
            if (StartsWith(arg, flag) && arg.size() > flag.size() && arg[flag.size()] == '=') {
                return std::string(flag) + " takes no value, not " + PrintableQuote(arg.substr(flag.size() + 1));
            }
        }
        for (const auto& [option, wanted] : kValued) {
            // An option without its value shows in two ways: it is the last word, as in a closing
            // --scale, or it ends in a bare '=', as in --scale=. The exact length in the second
            // test keeps --watch from matching --watch-room=, which is 13 characters and not 8.
            const bool last = arg == option && i + 1 == argc;
            const bool empty = StartsWith(arg, option) && arg.size() == option.size() + 1 && arg.back() == '=';
            if (last || empty) return std::string(option) + " needs " + std::string(wanted);
        }
    }
    return "";
}

// The whole text must be the number. from_chars stops at the first character that does not fit, so
// 2x is caught by stop != end; an empty text, a leading plus or a number too big for int sets
// error. An empty result means refused, as it is for 0 and anything above kMaxScale. The messages
// spell the limit out as 8, so they and kMaxScale change together.
std::optional<int> ScaleValue(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || value < 1 || value > kMaxScale) return std::nullopt;
    return value;
}

}  // namespace

// The checks look at which options were given, not at the order they were typed in. With several
// things wrong, the check that comes first in the code is the one named: --level hard --record a
// --no-record is refused for the two recording options, before --level is looked at.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv) {
    CLI::App app{"spaceduel: two players, one keyboard, one window.", "spaceduel"};
    // Unknown words are kept rather than thrown at, so the refusal can name
    // them in a quoted form of its own.
    app.allow_extras();
    app.footer(std::string(kKeys) + kManual);
    app.set_version_flag("--version", "spaceduel " SPACEDUEL_VERSION, "Print the version and exit");
    // CLI11 keeps references to these strings and fills them in app.parse, so they have to live
    // until then. An option not given leaves its string empty; count() on the option, not the
    // string, tells whether it was typed.
    std::string scale, recordFile, watchFile, computer, level, computerSeed;
    // No variable is bound to a flag: count() is the whole answer. With the override disabled,
    // --fullscreen=false is an error instead of a quiet no, and ValueMismatch words it.
    CLI::Option* fullscreenFlag =
        app.add_flag("--fullscreen")->description("Start in full screen for this run")->disable_flag_override();
    // TakeLast lets a repeated option stand, with its last value: --scale 2 --scale 3 gives 3. The
    // value is kept as a string, so that ScaleValue can judge it and the refusal can quote it as
    // typed.
    CLI::Option* scaleOption =
        app.add_option("--scale", scale, "Show the window at N times 640 x 480 for this run, N from 1 to 8")
            ->type_name("N")
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    CLI::Option* recordOption =
        app.add_option("--record", recordFile, "Record this run's keys to FILE instead of the recordings folder")
            ->type_name("FILE")
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    CLI::Option* forceFlag = app.add_flag("--force")
                                 ->description("Record over the --record FILE that is there already")
                                 ->disable_flag_override();
    CLI::Option* noRecordFlag =
        app.add_flag("--no-record")->description("Keep no recording of this run")->disable_flag_override();
    CLI::Option* watchOption = app.add_option("--watch", watchFile, "Watch the recorded run in FILE instead of playing")
                                   ->type_name("FILE")
                                   ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    std::string watchRoom;
    CLI::Option* watchRoomOption =
        app.add_option("--watch-room", watchRoom,
                       "Watch the duel in the room ROOM as it is played, on the room server SERVER (HOST[:PORT])")
            ->type_name("SERVER/ROOM")
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

    std::string hostPort;
    std::vector<std::string> join;
    // The port is optional, so --host may be given with hostPort still empty. The code below tells
    // the two apart: count() says that hosting was asked for, hostPort whether a port came with
    // it.
    CLI::Option* hostOption =
        app.add_option("--host", hostPort,
                       "Play a network duel as player 1, waiting for the other machine on PORT; shows the code "
                       "the other player joins with")
            ->type_name("[PORT]")
            ->expected(0, 1);
    CLI::Option* joinOption =
        app.add_option("--join", join,
                       "Play a network duel as player 2 with the machine HOST (at PORT), with the code its "
                       "window shows; also written HOST:PORT/CODE; or in a room, with the invitation the host's "
                       "window shows, [SERVER/]ROOM/CODE")
            ->type_name("HOST[:PORT] CODE | INVITATION")
            ->expected(1, 2);
    std::string server;
    CLI::Option* serverOption =
        app.add_option("--server", server,
                       "Meet the other player in a room of the room server at HOST (at PORT, 47475 if not given): "
                       "--host makes one, --join takes its invitation; with no address, the game runs a room server "
                       "of its own for this run, and hosts")
            ->type_name("[HOST[:PORT]]")
            ->expected(0, 1);
    std::string webSocket;
    CLI::Option* webSocketOption =
        app.add_option("--web-socket", webSocket,
                       "In a room, meet a player on a web page through the room server's WebSocket at this address "
                       "(ws://, or wss:// through its TLS proxy; the port after the server's UDP port if not given)")
            ->type_name("ws[s]://HOST[:PORT]/PATH");
    std::string rollback;
    CLI::Option* rollbackOption =
        app.add_option("--rollback", rollback,
                       "In a network duel, play up to TICKS ticks ahead of the other machine's keys and put the "
                       "duel right when they come (8 unless given; 0: every key waits the input delay)")
            ->type_name("TICKS")
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    CLI::Option* computerOption =
        app.add_option("--computer", computer, "The computer plays player 1, player 2 or both (a demonstration)")
            ->type_name("1|2|both")
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    CLI::Option* levelOption =
        app.add_option("--level", level, "How well the computer plays: easy, normal (the default) or hard")
            ->type_name("LEVEL")
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    CLI::Option* computerSeedOption =
        app.add_option("--computer-seed", computerSeed,
                       "Play the computer's game of seed N again (each run takes a fresh one, named in its recording)")
            ->type_name("N")
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

    try {
        // CLI11 reports help and the version by throwing too, and both types derive from
        // ParseError. Their handlers have to come first, or --help would end as a refusal.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return {CommandAction::PrintHelp, {}, app.help(), 0};
    } catch (const CLI::CallForVersion& version) {
        return {CommandAction::PrintVersion, {}, std::string(version.what()) + "\n", 0};
    } catch (const CLI::ParseError& error) {
        const std::string mismatch = ValueMismatch(argc, argv);
        // CLI11's own words may quote the argument whole: a bounded piece.
        return Refusal(mismatch.empty() ? PrintablePrefix(error.what(), kMaxLibraryMessage) : mismatch);
    }

    const std::vector<std::string> extras = app.remaining();
    if (!extras.empty()) {
        const std::string& word = extras.front();
        return Refusal((StartsWith(word, "-") ? "unknown option " : "unexpected argument ") + PrintableQuote(word));
    }

    CommandLine line;
    if (fullscreenFlag->count() > 0) line.fullscreen = true;
    if (scaleOption->count() > 0) {
        line.scale = ScaleValue(scale);
        if (!line.scale) return Refusal("--scale wants a whole number from 1 to 8, not " + PrintableQuote(scale));
    }
    // An option's value is never the next option: "--record --no-record"
    // is a forgotten file name, not a file called "--no-record".
    const std::pair<CLI::Option*, std::string*> files[] = {{recordOption, &recordFile}, {watchOption, &watchFile}};
    for (const auto& [option, file] : files) {
        if (option->count() == 0) continue;
        if (StartsWith(*file, "-")) {
            return Refusal(option->get_name() + " needs a file name, not " + PrintableQuote(*file) +
                           " (for a file whose name starts with '-', write ./ before it)");
        }
    }
    if (recordOption->count() > 0) line.recordFile = recordFile;
    if (watchOption->count() > 0) line.watchFile = watchFile;
    line.noRecord = noRecordFlag->count() > 0;
    if (line.recordFile && line.noRecord) return Refusal("--record and --no-record do not go together");
    line.force = forceFlag->count() > 0;
    if (line.force && !line.recordFile) return Refusal("--force needs --record");
    if (line.recordFile && line.watchFile) return Refusal("--watch and --record do not go together");
    if (watchRoomOption->count() > 0) {
        // The last slash parts server from code: in rooms.example.org/HJK7MN it is at index 17,
        // with the server before it and HJK7MN after it. A slash at index 0 leaves no server and
        // is refused like a missing one.
        const size_t slash = watchRoom.rfind('/');
        if (slash == std::string::npos || slash == 0)
            return Refusal("--watch-room needs the room server before the room's code, as in "
                           "rooms.example.org/HJK7MN, not " +
                           PrintableQuote(watchRoom));
        const std::optional<RoomCode> room = ParseRoomCode(watchRoom.substr(slash + 1));
        if (!room)
            return Refusal("a room's code is six letters and digits such as HJK7MN, not " +
                           PrintableQuote(watchRoom.substr(slash + 1)));
        std::string error;
        line.watchServer = ParseHostPort(std::string_view(watchRoom).substr(0, slash), static_cast<uint16_t>(kDefaultRoomPort), error);
        if (!line.watchServer) return Refusal("--watch-room: " + error);
        line.watchRoom = CodeText(*room);
        if (line.watchFile) return Refusal("--watch and --watch-room do not go together");
        if (line.recordFile) return Refusal("--watch-room and --record do not go together");
    }
    if (serverOption->count() > 0) {
        if (!server.empty()) {
            std::string why;
            if (!ParseHostPort(server, kDefaultRoomPort, why)) return Refusal("--server: " + why);
        }
        // From here on line.server has three states: not given, given but empty (the game's own
        // server), and an address. Tests of line.server alone cover the last two.
        line.server = server;
    }
    // --server alone hosts a room.
    const bool hosting = hostOption->count() > 0 || (line.server && joinOption->count() == 0);
    if (hosting || joinOption->count() > 0) {
        if (hostOption->count() > 0 && joinOption->count() > 0) return Refusal("--host and --join do not go together");
        if (line.watchFile) return Refusal("--watch and a network duel do not go together");
        if (line.watchServer) return Refusal("--watch-room and a network duel do not go together");
        if (line.server && !hostPort.empty())
            return Refusal("--host PORT waits for a duel without a room: a room needs no port");
        std::string_view portText = hostPort;
        bool portGiven = !hostPort.empty();
        // Declared outside the join branch because portText is only a view: it may end up pointing
        // into where, and it is read after the branch has closed.
        std::string where, code;
        bool invited = false;
        if (joinOption->count() > 0) {
            where = join.front();
            // One spelling for both forms: HOST CODE becomes HOST/CODE, so that counting slashes
            // works on either. rooms.example.org/HJK7MN/K7Q-4MZ has two and is an invitation;
            // myhost K7Q-4MZ becomes myhost/K7Q-4MZ with one and is a direct duel. With --server
            // the server's part may be left out, so HJK7MN/K7Q-4MZ counts as an invitation too.
            const std::string typed = join.size() == 2 ? where + "/" + join.back() : where;
            // A room's invitation names its server, or --server does.
            invited = line.server || std::count(typed.begin(), typed.end(), '/') == 2;
            if (invited) {
                if (line.server && line.server->empty())
                    return Refusal("--server with no address is the host's own: --join takes its invitation alone");
                std::string why;
                const std::optional<RoomInvitation> invitation = ParseRoomInvitation(typed, why);
                if (!invitation) return Refusal("--join: " + why);
                // joinRoom marks a guest in a room for the checks further down; joinHost and
                // joinPort stay unset on this path.
                line.joinRoom = CodeText(invitation->room);
                line.joinCode = invitation->duel;
                line.joinServer = invitation->server;
            } else {
                if (join.size() == 2) {
                    code = join.back();
                } else if (const size_t slash = where.rfind('/'); slash != std::string::npos) {
                    // The code is copied out before where is cut at the slash, as the cut loses
                    // it. myhost:5000/K7Q-4MZ gives the code K7Q-4MZ and leaves myhost:5000 to be
                    // split into host and port.
                    code = where.substr(slash + 1);
                    where.resize(slash);
                }
                std::optional<std::string_view> port;
                const std::string host = SplitHostPort(where, port);
                if (host.empty() || StartsWith(where, "-"))
                    return Refusal("--join needs a machine's name or address, not " + PrintableQuote(where));
                line.joinHost = host;
                portGiven = port.has_value();
                portText = port.value_or(std::string_view());
                if (join.size() == 1 && code.empty())
                    return Refusal("--join needs the code the host's window shows too, as in --join " +
                                   PrintableQuote(where) + " K7Q-4MZ");
                const std::optional<std::string> typedCode = DuelCodeFrom(code);
                if (!typedCode)
                    return Refusal("a duel's code is six letters and digits such as K7Q-4MZ, not " +
                                   PrintableQuote(code));
                line.joinCode = *typedCode;
            }
        }
        int port = kDefaultDuelPort;
        // Without a written port the default stands. A written one must be a number to its last
        // character: 70000 parses as an int and fails the range, 80a stops at the a, and an empty
        // text fails in from_chars.
        if (portGiven) {
            const char* end = portText.data() + portText.size();
            const auto [stop, error] = std::from_chars(portText.data(), end, port);
            if (error != std::errc() || stop != end || port < 1 || port > 65535)
                return Refusal("a port is a whole number from 1 to 65535, not " + PrintableQuote(portText));
        }
        // hostPort is filled in even for a room, which needs no port, because the checks below
        // read it as "this run hosts"; hostPortWritten tells whether the player asked for a port.
        // --server alone gives 47474 and false.
        if (hosting) {
            line.hostPort = port;
            line.hostPortWritten = portGiven;
        } else if (!invited) {
            line.joinPort = port;
        }
    }
    if (webSocketOption->count() > 0) {
        // A host without a written port counts as being in a room even without --server, since the
        // saved settings may name one; a guest counts when an invitation filled joinRoom.
        const bool inRoom = (line.hostPort && !line.hostPortWritten) || !line.joinRoom.empty();
        if (!inRoom) return Refusal("--web-socket goes with a duel in a room (--server, or --join INVITATION)");
        if (line.server && line.server->empty())
            return Refusal("--server with no address runs the game's own room server, whose WebSocket the game knows");
        std::string why;
        line.webSocket = ParseWebSocketAddress(webSocket, why);
        if (!line.webSocket) return Refusal("--web-socket: " + why);
    }
    if (rollbackOption->count() > 0) {
        if (!line.hostPort && !line.joinHost) return Refusal("--rollback needs --host or --join");
        // ticks starts out of range, and from_chars leaves it alone when it fails. 0 is accepted
        // and differs from not giving the option, for which rollbackTicks stays empty.
        int ticks = -1;
        const char* end = rollback.data() + rollback.size();
        const auto [stop, error] = std::from_chars(rollback.data(), end, ticks);
        if (rollback.empty() || error != std::errc() || stop != end || ticks < 0 || ticks > kMostRollbackTicks)
            return Refusal("--rollback wants a whole number of ticks from 0 to " + std::to_string(kMostRollbackTicks) +
                           ", not " + PrintableQuote(rollback));
        line.rollbackTicks = ticks;
    }
    // Read before --level and --computer-seed, which both test these seats. CLI11 has finished by
    // now, so --level hard --computer 1 works as well as the other order.
    if (computerOption->count() > 0) {
        const std::optional<Seats> seats = SeatsNamed(computer);
        if (!seats) return Refusal("--computer wants 1, 2 or both, not " + PrintableQuote(computer));
        line.computer.seats = *seats;
    }
    if (levelOption->count() > 0) {
        const std::optional<Level> named = LevelNamed(level);
        if (!named) return Refusal("--level wants easy, normal or hard, not " + PrintableQuote(level));
        if (!line.computer.seats.Any()) return Refusal("--level needs --computer");
        line.computer.level = *named;
    }
    if (computerSeedOption->count() > 0) {
        // An unsigned type makes from_chars do the range check: 4294967296 overflows and -1 is not
        // read as a number at all. Both set error and are refused.
        uint32_t seed = 0;
        const char* end = computerSeed.data() + computerSeed.size();
        const auto [stop, error] = std::from_chars(computerSeed.data(), end, seed);
        if (computerSeed.empty() || error != std::errc() || stop != end)
            return Refusal("--computer-seed wants a whole number from 0 to 4294967295, not " +
                           PrintableQuote(computerSeed));
        if (!line.computer.seats.Any()) return Refusal("--computer-seed needs --computer");
        line.computerSeed = seed;
        line.computer.seed = seed;
    }
    if (line.computer.seats.Any() && line.watchFile) return Refusal("--watch and --computer do not go together");
    if (line.computer.seats.Any() && line.watchServer)
        return Refusal("--watch-room and --computer do not go together");
    // A network duel shows in one of three fields: hostPort for a host, joinHost for a direct
    // guest, joinRoom for a guest with an invitation, who has neither of the others. These checks
    // come last because they need all the fields filled.
    if (line.computer.seats.Any() && (line.hostPort || line.joinHost || !line.joinRoom.empty()))
        return Refusal("--computer and a network duel do not go together");
    return {CommandAction::Run, line, "", 0};
}

// Works on a copy, so saved keeps its values: with a saved scale of 2 and --scale 3, the result
// has 3 and saved still 2. Only these two display values can differ from the saved ones.
Settings ForThisRun(const Settings& saved, const CommandLine& line) {
    Settings run = saved;
    if (line.fullscreen) run.display.fullscreen = *line.fullscreen;
    if (line.scale) run.display.scale = *line.scale;
    return run;
}

}  // namespace spaceduel
