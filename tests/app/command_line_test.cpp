/*
 * Feeds argument lists to ParseCommandLine and checks what comes back: the action, the exit
 * status, the text and the options. Parse turns a list of strings into argc and argv, and Joined
 * turns the same list into a trace, so that a failing table row shows its own command line. The
 * tables cover lines that run, lines refused with a message, network and room duels, and a room to
 * watch. Version and help are checked by their printed text, the help being cut into columns by
 * HelpRows first. The last test skips the parser and lays a hand-filled CommandLine over saved
 * settings.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "scratch_files.h"

namespace spaceduel {
namespace {

// Puts a program name in front, since argv[0] is not an option, so argc is one more than the
// arguments: {"--scale", "1"} gives 3. The array has no closing null pointer, as main's would, so
// the count is the one mark of its end.
ParsedCommandLine Parse(const std::vector<std::string>& args) {
    std::vector<const char*> argv = {"spaceduel"};
    // The pointers borrow from args, which therefore has to outlive the parse. Braced lists
    // written at the calls do, as temporaries last to the end of the full expression.
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

// Joins with single spaces and quotes nothing, so {"--scale", " 3"} shows two spaces in the trace;
// an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& args) {
    std::string out;
    for (const std::string& arg : args) out += (out.empty() ? "" : " ") + arg;
    return out;
}

// One line that must be accepted and the options it must leave. An empty {} in an optional field
// means the option stays unset, which is not the same as set to a default.
struct RunCase {
    std::vector<std::string> args;
    std::optional<bool> fullscreen;
    std::optional<int> scale;
    std::optional<std::string> recordFile;
    bool noRecord;
    std::optional<std::string> watchFile;
};

// The defaults but for the display.
Settings Display(bool fullscreen, int scale) {
    Settings settings;
    settings.display = {fullscreen, scale};
    return settings;
}

// The rows also fix how repeats and odd values are taken. A flag given twice counts once, the last
// --scale wins (2, then 5, gives 5), and "03" is read as decimal 3. A file name keeps its bytes as
// typed, the escape byte included, and one that starts with a dash can be given as "./-odd name".
// --no-record may stand beside --watch, though not beside --record.
TEST(CommandLine, OptionsThatRun) {
    const RunCase cases[] = {
        {{}, {}, {}, {}, false, {}},
        {{"--fullscreen"}, true, {}, {}, false, {}},
        {{"--fullscreen", "--fullscreen"}, true, {}, {}, false, {}},
        {{"--scale", "1"}, {}, 1, {}, false, {}},
        {{"--scale=8"}, {}, 8, {}, false, {}},
        {{"--scale", "03"}, {}, 3, {}, false, {}},
        {{"--scale", "2", "--scale", "5"}, {}, 5, {}, false, {}},
        {{"--record", "duel.rec"}, {}, {}, "duel.rec", false, {}},
        {{"--record=./-odd name"}, {}, {}, "./-odd name", false, {}},
        {{"--record", "caf\xc3\xa9\x1b.rec"}, {}, {}, "caf\xc3\xa9\x1b.rec", false, {}},
        {{"--no-record"}, {}, {}, {}, true, {}},
        {{"--watch", "old.rec"}, {}, {}, {}, false, "old.rec"},
        {{"--watch", "old.rec", "--no-record"}, {}, {}, {}, true, "old.rec"},
        {{"--scale", "2", "--fullscreen", "--record", "r.rec"}, true, 2, "r.rec", false, {}},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        const ParsedCommandLine parsed = Parse(c.args);
        // ASSERT leaves the whole test at the first row that is refused, since the options of a
        // refused line say nothing; the parser's own message is printed as the reason.
        ASSERT_EQ(parsed.action, CommandAction::Run) << parsed.text;
        EXPECT_FALSE(parsed.options.force);
        EXPECT_EQ(parsed.exitStatus, 0);
        EXPECT_EQ(parsed.text, "");
        // An unset optional equals only another unset one, so a row's {} also proves that the
        // parser filled in nothing by itself.
        EXPECT_EQ(parsed.options.fullscreen, c.fullscreen);
        EXPECT_EQ(parsed.options.scale, c.scale);
        EXPECT_EQ(parsed.options.recordFile, c.recordFile);
        EXPECT_EQ(parsed.options.noRecord, c.noRecord);
        EXPECT_EQ(parsed.options.watchFile, c.watchFile);
    }
}

// --force is accepted on either side of --record, so its need for --record can be judged only once
// the whole line is read. Alone it is refused, as the refusal table shows.
TEST(CommandLine, ForceLetsTheRecordingWriteOverAFile) {
    EXPECT_TRUE(Parse({"--record", "a.rec", "--force"}).options.force);
    EXPECT_TRUE(Parse({"--force", "--record", "a.rec"}).options.force);
}

// A second --computer replaces the first instead of adding a seat: 1, then 2, leaves only seat two
// taken, and "both" is the way to have the two. The level is Normal unless given, even with no
// computer playing.
TEST(CommandLine, TheComputersSeatsAndLevel) {
    const struct {
        std::vector<std::string> args;
        bool one, two;
        Level level;
    } cases[] = {
        {{}, false, false, Level::Normal},
        {{"--computer", "1"}, true, false, Level::Normal},
        {{"--computer=2"}, false, true, Level::Normal},
        {{"--computer", "both", "--level", "hard"}, true, true, Level::Hard},
        {{"--level", "easy", "--computer", "2"}, false, true, Level::Easy},
        {{"--computer", "1", "--computer", "2"}, false, true, Level::Normal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        const ParsedCommandLine parsed = Parse(c.args);
        ASSERT_EQ(parsed.action, CommandAction::Run) << parsed.text;
        EXPECT_EQ(parsed.options.computer.seats.one, c.one);
        EXPECT_EQ(parsed.options.computer.seats.two, c.two);
        EXPECT_EQ(parsed.options.computer.level, c.level);
    }
}

// An unset value and 0 must stay apart: unset leaves the choice to the default, while 0 is a
// rollback of no ticks that was asked for. 0 and 30 are the ends of the accepted range; 31 and -1
// are in the refusal table.
TEST(CommandLine, TheNetworkDuelsRollbackIsGivenOrLeftToTheDefault) {
    const struct {
        std::vector<std::string> args;
        std::optional<int> ticks;
    } cases[] = {
        {{"--host"}, std::nullopt},
        {{"--host", "--rollback", "0"}, 0},
        {{"--join", "pc", "K7Q-4MZ", "--rollback=30"}, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        const ParsedCommandLine parsed = Parse(c.args);
        ASSERT_EQ(parsed.action, CommandAction::Run) << parsed.text;
        EXPECT_EQ(parsed.options.rollbackTicks, c.ticks);
    }
}

// Seeds run over the whole of uint32_t, so 4294967295, which is 2^32 - 1, must pass without being
// narrowed to a signed int, and one more is refused. 0 is a seed like the others, which is why
// absence is told by the optional.
TEST(CommandLine, TheComputersSeedIsGivenOrLeftToTheRun) {
    const struct {
        std::vector<std::string> args;
        std::optional<uint32_t> seed;
    } cases[] = {
        {{"--computer", "2"}, std::nullopt},
        {{"--computer", "2", "--computer-seed", "0"}, 0u},
        {{"--computer-seed=4294967295", "--computer", "both"}, 4294967295u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        const ParsedCommandLine parsed = Parse(c.args);
        ASSERT_EQ(parsed.action, CommandAction::Run) << parsed.text;
        EXPECT_EQ(parsed.options.computerSeed, c.seed);
        // With no seed given, computer.seed is left unchecked here; only a given one has to arrive
        // in both places.
        if (c.seed) {
            EXPECT_EQ(parsed.options.computer.seed, *c.seed);
        }
    }
}

// A line that must be refused. The text in named may stand anywhere in the message, so a row can
// quote the full wording or just the part that matters to it. WatchingARoom uses the type too.
struct RefusalCase {
    std::vector<std::string> args;
    std::string named;  // what the line must name
};

// Each refusal must keep one shape: exit status 2, the "spaceduel: " prefix, the fault, then the
// hint about --help, all on one printable line. A row therefore needs to give only the fault.
TEST(CommandLine, RefusalsAreOneLineNamingTheFault) {
    // Option names are not completed from a shortened form, so --rec is unknown. An option
    // standing where a value belongs is refused as that value: "--scale --help" complains of
    // '--help' and prints no help. The row with sixty z's shows how quoting cuts: two dashes, the
    // escape byte, "[2J" and the 0xFF byte are 7 bytes, and 33 z's bring them to 40 before the
    // dots. Bytes are counted before they are escaped, so the printed form is longer.
    const RefusalCase cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--rec", "x.rec"}, "'--rec'"},
        {{"bogus"}, "unexpected argument 'bogus'"},
        {{"--", "--scale"}, "'--'"},
        {{"--scale", "0"}, "--scale wants a whole number from 1 to 8, not '0'"},
        {{"--scale", "9"}, "not '9'"},
        {{"--scale", "-1"}, "not '-1'"},
        {{"--scale", "2.5"}, "not '2.5'"},
        {{"--scale", "two"}, "not 'two'"},
        {{"--scale", "+3"}, "not '+3'"},
        {{"--scale", " 3"}, "not ' 3'"},
        {{"--scale=0x3"}, "not '0x3'"},
        {{"--scale", "99999999999999999999"}, "not '99999999999999999999'"},
        {{"--scale", "--help"}, "not '--help'"},
        {{"--scale"}, "--scale needs a whole number"},
        {{"--scale="}, "--scale needs a whole number"},
        {{"--record"}, "--record needs a file name"},
        {{"--record="}, "--record needs a file name"},
        {{"--watch"}, "--watch needs a file name"},
        {{"--record", "--no-record"}, "--record needs a file name, not '--no-record'"},
        {{"--watch", "-"}, "--watch needs a file name, not '-'"},
        {{"--record", "a.rec", "--no-record"}, "--record and --no-record do not go together"},
        {{"--no-record", "--record", "a.rec"}, "--record and --no-record do not go together"},
        {{"--watch", "a.rec", "--record", "b.rec"}, "--watch and --record do not go together"},
        {{"--force"}, "--force needs --record"},
        {{"--force=yes", "--record", "a.rec"}, "--force takes no value, not 'yes'"},
        {{"--host", "0"}, "a port is a whole number from 1 to 65535, not '0'"},
        {{"--host", "65536"}, "not '65536'"},
        {{"--host=x"}, "not 'x'"},
        {{"--join", "pc:", "K7Q-4MZ"}, "not ''"},
        {{"--join", "pc:7x/K7Q-4MZ"}, "not '7x'"},
        {{"--join", ":47474", "K7Q-4MZ"}, "--join needs a machine's name or address, not ':47474'"},
        {{"--join", "[::1", "K7Q-4MZ"}, "--join needs a machine's name or address, not '[::1'"},
        {{"--join", "[::1]47", "K7Q-4MZ"}, "not '[::1]47'"},
        {{"--join"}, "--join needs a machine's name or address and the host's code"},
        {{"--join", "pc"}, "--join needs the code the host's window shows too, as in --join 'pc' K7Q-4MZ"},
        {{"--join", "pc:5000/"}, "needs the code the host's window shows too"},
        {{"--join", "pc", "K7Q-4M0"}, "a duel's code is six letters and digits such as K7Q-4MZ, not 'K7Q-4M0'"},
        {{"--join", "pc/K7Q-4MZZ"}, "not 'K7Q-4MZZ'"},
        {{"--join", "pc", "K7Q"}, "not 'K7Q'"},
        {{"--host", "--join", "pc", "K7Q-4MZ"}, "--host and --join do not go together"},
        {{"--server", "rooms:0"}, "--server: a port is a whole number from 1 to 65535, not '0'"},
        {{"--server", "rooms", "--host", "5000"}, "--host PORT waits for a duel without a room"},
        {{"--server", "--join", "a/HJK7MN/K7Q-4MZ"}, "--server with no address is the host's own"},
        {{"--server", "rooms", "--join", "HJK7MN"}, "--join: an invitation is the room's code and the duel's"},
        {{"--join", "rooms/HJK7M0/K7Q-4MZ"}, "--join: a room's code is six letters and digits such as HJK7MN"},
        {{"--server", "--computer", "2"}, "--computer and a network duel do not go together"},
        {{"--web-socket", "wss://rooms/rooms"}, "--web-socket goes with a duel in a room"},
        {{"--host", "5000", "--web-socket", "wss://rooms/rooms"}, "--web-socket goes with a duel in a room"},
        {{"--join", "pc", "K7Q-4MZ", "--web-socket", "wss://pc/"}, "--web-socket goes with a duel in a room"},
        {{"--server", "--web-socket", "ws://pc/"}, "the game's own room server, whose WebSocket the game knows"},
        {{"--server", "rooms", "--web-socket", "https://rooms/rooms"}, "--web-socket: a WebSocket address"},
        {{"--server", "rooms", "--web-socket", "wss://rooms:0/"}, "not '0'"},
        {{"--server", "rooms", "--web-socket"}, "--web-socket needs a WebSocket address"},
        {{"--join", "pc", "K7Q-4MZ", "--watch", "a.rec"}, "--watch and a network duel do not go together"},
        {{"--computer", "3"}, "--computer wants 1, 2 or both, not '3'"},
        {{"--computer", "Both"}, "--computer wants 1, 2 or both, not 'Both'"},
        {{"--computer"}, "--computer needs 1, 2 or both"},
        {{"--level", "hard"}, "--level needs --computer"},
        {{"--computer", "2", "--level", "expert"}, "--level wants easy, normal or hard, not 'expert'"},
        {{"--computer", "both", "--watch", "a.rec"}, "--watch and --computer do not go together"},
        {{"--host", "--computer", "2"}, "--computer and a network duel do not go together"},
        {{"--computer-seed", "5"}, "--computer-seed needs --computer"},
        {{"--rollback", "8"}, "--rollback needs --host or --join"},
        {{"--host", "--rollback", "31"}, "--rollback wants a whole number of ticks from 0 to 30, not '31'"},
        {{"--host", "--rollback", "-1"}, "not '-1'"},
        {{"--join", "pc", "K7Q-4MZ", "--rollback", "four"}, "not 'four'"},
        {{"--computer", "2", "--computer-seed", "-1"}, "not '-1'"},
        {{"--computer", "2", "--computer-seed", "4294967296"},
         "--computer-seed wants a whole number from 0 to 4294967295, not '4294967296'"},
        {{"--fullscreen=yes"}, "--fullscreen takes no value, not 'yes'"},
        {{"--no-record=1"}, "--no-record takes no value, not '1'"},
        {{"--\x1b[2J\xff" + std::string(60, 'z')}, "'--\\x1B[2J\\xFF" + std::string(33, 'z') + "'..."},
        // CLI11's own message, which quotes the value whole, is cut short too.
        {{"-hh-version=-h^" + std::string(5000, '\xff')}, "\\xFF\\xFF..."},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        const ParsedCommandLine parsed = Parse(c.args);
        ASSERT_EQ(parsed.action, CommandAction::Refuse);
        EXPECT_EQ(parsed.exitStatus, 2);
        // Must come before the next two steps: back() needs a character, and size() - 1 would wrap
        // round on an empty text.
        ASSERT_FALSE(parsed.text.empty());
        EXPECT_EQ(parsed.text.back(), '\n');
        // The closing newline is taken off so that what is left can be checked as a single line; a
        // second newline would still be in it and fail.
        const std::string line = parsed.text.substr(0, parsed.text.size() - 1);
        EXPECT_TRUE(IsOnePrintableLine(line));
        // Searching backwards from position 0 can match only at the very start, so this tests the
        // prefix without scanning the line.
        EXPECT_EQ(line.rfind("spaceduel: ", 0), 0u) << line;
        EXPECT_NE(line.find(c.named), std::string::npos) << line;
        // The last row types 5000 bytes of 0xFF, which at four characters each, as in \xFF, would
        // print as 20000 if the message were not cut.
        EXPECT_LT(line.size(), 400u);  // whatever was typed
        const std::string hint = "; run 'spaceduel --help' for the options";
        // The min keeps the start from going below zero when the line is shorter than the hint;
        // the whole line is then compared and the check fails with the line shown.
        EXPECT_EQ(line.substr(line.size() - std::min(line.size(), hint.size())), hint) << line;
    }
}

// A host's row sets hostPort and leaves joinHost unset, with 0 and an empty code for the rest; a
// joiner's row does the opposite.
struct DuelCase {
    std::vector<std::string> args;
    std::optional<int> hostPort;
    std::optional<std::string> joinHost;
    int joinPort;
    std::string joinCode;
};

// The code may follow as its own argument or after a slash, and comes out in capitals with its
// dash: "k7q4mz" gives K7Q-4MZ, and "pc:1/abc def" gives host pc, port 1 and ABC-DEF. An IPv6
// address needs brackets to carry a port, and they are dropped: "[::1]:5002" is host ::1 with port
// 5002, while a bare "::1" is all address and gets the default port. --host takes no port from a
// following option.
TEST(CommandLine, NetworkDuels) {
    const DuelCase cases[] = {
        {{"--host"}, kDefaultDuelPort, {}, 0, ""},
        {{"--host", "5000"}, 5000, {}, 0, ""},
        {{"--host=65535"}, 65535, {}, 0, ""},
        {{"--host", "--fullscreen"}, kDefaultDuelPort, {}, 0, ""},
        {{"--join", "pc.local", "K7Q-4MZ"}, {}, "pc.local", kDefaultDuelPort, "K7Q-4MZ"},
        {{"--join", "192.0.2.7:5001", "k7q4mz"}, {}, "192.0.2.7", 5001, "K7Q-4MZ"},
        {{"--join", "192.0.2.7:5001/K7Q-4MZ"}, {}, "192.0.2.7", 5001, "K7Q-4MZ"},
        {{"--join=pc:1/abc def", "--no-record"}, {}, "pc", 1, "ABC-DEF"},
        {{"--join", "::1", "K7Q-4MZ"}, {}, "::1", kDefaultDuelPort, "K7Q-4MZ"},
        {{"--join", "[::1]:5002/K7Q-4MZ"}, {}, "::1", 5002, "K7Q-4MZ"},
        {{"--join", "[fe80::1]", "K7Q-4MZ"}, {}, "fe80::1", kDefaultDuelPort, "K7Q-4MZ"},
    };
    for (const DuelCase& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        const ParsedCommandLine parsed = Parse(c.args);
        ASSERT_EQ(parsed.action, CommandAction::Run) << parsed.text;
        EXPECT_EQ(parsed.options.hostPort, c.hostPort);
        EXPECT_EQ(parsed.options.joinHost, c.joinHost);
        EXPECT_EQ(parsed.options.joinPort, c.joinPort);
        EXPECT_EQ(parsed.options.joinCode, c.joinCode);
    }
}

// A server without a port gets 47475. The room's code is stored in capitals and without a dash, so
// "hjk-7mn" becomes HJK7MN, unlike a duel's code, which keeps its dash.
TEST(CommandLine, WatchingARoom) {
    const struct {
        std::vector<std::string> args;
        std::string host;
        uint16_t port;
        std::string room;
    } cases[] = {
        {{"--watch-room", "rooms.example.org/HJK7MN"}, "rooms.example.org", 47475, "HJK7MN"},
        {{"--watch-room=192.0.2.7:5000/hjk-7mn"}, "192.0.2.7", 5000, "HJK7MN"},
        {{"--watch-room", "[::1]:5001/HJK7MN"}, "::1", 5001, "HJK7MN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        const ParsedCommandLine parsed = Parse(c.args);
        ASSERT_EQ(parsed.action, CommandAction::Run) << parsed.text;
        // Ends the test when no server was stored, because the next two lines reach through the
        // optional.
        ASSERT_TRUE(parsed.options.watchServer);
        EXPECT_EQ(parsed.options.watchServer->host, c.host);
        EXPECT_EQ(parsed.options.watchServer->port, c.port);
        EXPECT_EQ(parsed.options.watchRoom, c.room);
    }
    // Watching a room excludes recording, hosting, the computer and watching a file. Here only the
    // refusal and the named words are checked; the shape of the message is the business of
    // RefusalsAreOneLineNamingTheFault.
    const RefusalCase refused[] = {
        {{"--watch-room"}, "--watch-room needs the room server and the room's code"},
        {{"--watch-room", "HJK7MN"}, "--watch-room needs the room server before the room's code"},
        {{"--watch-room", "/HJK7MN"}, "--watch-room needs the room server before the room's code"},
        {{"--watch-room", "pc/HJK7M0"}, "a room's code is six letters and digits such as HJK7MN, not 'HJK7M0'"},
        {{"--watch-room", "pc:99999/HJK7MN"}, "--watch-room: "},
        {{"--watch-room", "pc/HJK7MN", "--watch", "a.rec"}, "--watch and --watch-room do not go together"},
        {{"--watch-room", "pc/HJK7MN", "--record", "a.rec"}, "--watch-room and --record do not go together"},
        {{"--watch-room", "pc/HJK7MN", "--host"}, "--watch-room and a network duel do not go together"},
        {{"--watch-room", "pc/HJK7MN", "--computer", "1"}, "--watch-room and --computer do not go together"},
    };
    for (const RefusalCase& c : refused) {
        SCOPED_TRACE(Joined(c.args));
        const ParsedCommandLine parsed = Parse(c.args);
        ASSERT_EQ(parsed.action, CommandAction::Refuse);
        EXPECT_NE(parsed.text.find(c.named), std::string::npos) << parsed.text;
    }
}

// server stays unset when --server was not typed, which differs from --server typed without an
// address. joinServer holds a server that came inside the --join argument instead.
struct RoomCase {
    std::vector<std::string> args;
    std::optional<std::string> server;
    std::optional<int> hostPort;
    // True only when the port was typed. "--host" and "--host 5000" both set hostPort, so the port
    // alone could not tell a plain duel from one that may use a room.
    bool hostPortWritten;
    std::string joinRoom, joinCode, joinServer;
};

// --server by itself already means hosting, so hostPort gets the default without --host. An
// invitation is either server/room/duel in one piece, or room and duel beside a --server. Server
// addresses are kept as typed, port and brackets included ("[::1]:9"), whereas the codes are put
// in their standard form.
TEST(CommandLine, RoomDuels) {
    const RoomCase cases[] = {
        {{"--server"}, "", kDefaultDuelPort, false, "", "", ""},
        {{"--server", "--host"}, "", kDefaultDuelPort, false, "", "", ""},
        {{"--server", "rooms.example.org"}, "rooms.example.org", kDefaultDuelPort, false, "", "", ""},
        {{"--host", "--server=[::1]:9"}, "[::1]:9", kDefaultDuelPort, false, "", "", ""},
        {{"--host", "5000"}, {}, 5000, true, "", "", ""},  // no room: the settings' server is not asked
        {{"--join", "rooms:9/hjk7mn/k7q4mz"}, {}, {}, false, "HJK7MN", "K7Q-4MZ", "rooms:9"},
        {{"--join", "[::1]:9/HJK7MN/K7Q-4MZ"}, {}, {}, false, "HJK7MN", "K7Q-4MZ", "[::1]:9"},
        {{"--server", "rooms", "--join", "HJK7MN/K7Q-4MZ"}, "rooms", {}, false, "HJK7MN", "K7Q-4MZ", ""},
        {{"--server", "rooms", "--join", "HJK7MN", "K7Q-4MZ"}, "rooms", {}, false, "HJK7MN", "K7Q-4MZ", ""},
    };
    for (const RoomCase& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        const ParsedCommandLine parsed = Parse(c.args);
        ASSERT_EQ(parsed.action, CommandAction::Run) << parsed.text;
        EXPECT_EQ(parsed.options.server, c.server);
        EXPECT_EQ(parsed.options.hostPort, c.hostPort);
        EXPECT_EQ(parsed.options.hostPortWritten, c.hostPortWritten);
        EXPECT_EQ(parsed.options.joinRoom, c.joinRoom);
        EXPECT_EQ(parsed.options.joinCode, c.joinCode);
        EXPECT_EQ(parsed.options.joinServer, c.joinServer);
        // A duel joined through a room has no machine to call directly, so the direct-join field
        // must stay unset.
        EXPECT_FALSE(parsed.options.joinHost);
    }
}

TEST(CommandLine, TheRoomServersWebSocketForThisRun) {
    // Only the first list spells out its type: the loop takes the element type from it, and the
    // other braces are converted to that. The third line has no --server, yet it passes, since a
    // --host without a port can still be a duel in a room.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--server", "rooms", "--web-socket", "wss://rooms.example.org/rooms"},
          {"--join", "rooms/HJK7MN/K7Q-4MZ", "--web-socket=wss://rooms.example.org/rooms"},
          {"--host", "--web-socket", "wss://rooms.example.org/rooms"}}) {
        SCOPED_TRACE(Joined(args));
        const ParsedCommandLine parsed = Parse(args);
        ASSERT_EQ(parsed.action, CommandAction::Run) << parsed.text;
        // The address names no port, so 443 is expected, the standard one for WebSocket over TLS.
        // The path keeps its leading slash.
        EXPECT_EQ(parsed.options.webSocket, (WebSocketAddress{true, "rooms.example.org", 443, "/rooms"}));
    }
    EXPECT_FALSE(Parse({"--server", "rooms"}).options.webSocket);
}

// --version prints and ends with status 0 even after another option. The expected text is built by
// joining adjacent literals, so SPACEDUEL_VERSION has to be a string literal.
TEST(CommandLine, Version) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--version"}, {"--fullscreen", "--version"}}) {
        const ParsedCommandLine parsed = Parse(args);
        EXPECT_EQ(parsed.action, CommandAction::PrintVersion);
        EXPECT_EQ(parsed.exitStatus, 0);
        EXPECT_EQ(parsed.text, "spaceduel " SPACEDUEL_VERSION "\n");
    }
    // regex_match has to match the whole string, so "1.2" or "1.2.3-rc1" would fail: the version
    // is exactly three dotted numbers.
    EXPECT_TRUE(std::regex_match(SPACEDUEL_VERSION, std::regex(R"(\d+\.\d+\.\d+)")));
}

// The help's lines, split where two or more spaces separate its columns.
std::vector<std::vector<std::string>> HelpRows(const std::string& help) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(help);
    std::string line;
    // One space does not split, so "Left / Right" stays a single cell.
    const std::regex gap(R"( {2,})");
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        // Submatch -1 walks the pieces between the gaps, not the gaps. A line's indentation leaves
        // an empty piece in front, which is dropped, so that the first cell is the first text.
        for (std::sregex_token_iterator it(line.begin(), line.end(), gap, -1), end; it != end; ++it) {
            if (!it->str().empty()) cells.push_back(*it);
        }
        // Blank lines give no row, so each row has at least one cell and front() can be called on
        // it.
        if (!cells.empty()) rows.push_back(cells);
    }
    return rows;
}

TEST(CommandLine, HelpListsEveryOptionAndBothPlayersKeys) {
    const ParsedCommandLine parsed = Parse({"--help"});
    ASSERT_EQ(parsed.action, CommandAction::PrintHelp);
    EXPECT_EQ(parsed.exitStatus, 0);
    EXPECT_NE(parsed.text.find("Usage: spaceduel"), std::string::npos);
    const std::vector<std::vector<std::string>> rows = HelpRows(parsed.text);
    // Finds the first row whose first cell equals the text exactly. A missing one gives an empty
    // row, so a size check or a comparison fails in place of a crash.
    auto rowStarting = [&](const std::string& first) -> std::vector<std::string> {
        for (const auto& row : rows) {
            if (row.front() == first) return row;
        }
        return {};
    };

    for (const char* option :
         {"--fullscreen", "--scale N", "--record FILE", "--force", "--no-record", "--watch FILE",
          "--watch-room SERVER/ROOM", "--version"}) {
        // Exactly two cells are wanted, the option and its description. Two spaces in a row inside
        // a description would split it and fail here too.
        const std::vector<std::string> row = rowStarting(option);
        ASSERT_EQ(row.size(), 2u) << option << " has no line of its own with a description";
    }
    EXPECT_FALSE(rowStarting("-h,--help").empty());

    // Each duel and hangar action: player 1's keys, then player 2's.
    const std::vector<std::vector<std::string>> keys = {
        {"turn left / right", "Left / Right", "a / d"},
        {"thrust", "Up", "w"},
        {"brake", "Down", "x"},
        {"right weapon", "PgUp", "e"},
        {"left weapon", "Home", "q"},
        {"special 1", "PgDn", "c"},
        {"special 2", "End", "z"},
        {"choose a ship", "Left / Right", "a / d"},
        {"confirm the ship", "Enter", "Space"},
        {"shop: move", "Up / Down", "w / x"},
        {"shop: buy", "Left / Right", "a / d"},
    };
    for (const auto& expected : keys) EXPECT_EQ(rowStarting(expected.front()), expected);

    // The keys both players share, and those of watching a recording.
    for (const char* key : {"Esc", "Ctrl-Q", "F11 or Alt+Enter", "Pause or F9", "F8", "F12", "Tab (held)"}) {
        const std::vector<std::string> row = rowStarting(key);
        // This must be an ASSERT and come first: the lines below call back() on some of these
        // rows, which an empty row does not allow.
        ASSERT_EQ(row.size(), 2u) << key << " is not explained";
    }
    EXPECT_NE(rowStarting("Ctrl-Q").back().find("end the game"), std::string::npos);
    EXPECT_NE(rowStarting("F12").back().find("screenshot"), std::string::npos);
    EXPECT_NE(rowStarting("F8").back().find("sound"), std::string::npos);

    // The pads' default buttons.
    const std::vector<std::vector<std::string>> buttons = {
        {"A", "confirm the ship"},
        {"R / L shoulder", "right weapon / left weapon"},
        {"X / Y", "special 1 / special 2"},
        {"Start or Back", "Esc"},
    };
    for (const auto& expected : buttons) EXPECT_EQ(rowStarting(expected.front()), expected);
    EXPECT_EQ(rowStarting("d-pad or left stick").size(), 2u);
    EXPECT_NE(rowStarting("Tab (held)").back().find("8 times"), std::string::npos);
    // It ends by pointing at the manual page.
    EXPECT_TRUE(parsed.text.ends_with("man 6 spaceduel\n")) << parsed.text.substr(parsed.text.size() - 80);

    // Help is asked for: it wins over the rest of the line, right or wrong.
    EXPECT_EQ(Parse({"--fullscreen", "--help"}).action, CommandAction::PrintHelp);
    // --bogus alone is refused, so a request for help has to be noticed before the fault is
    // reported.
    EXPECT_EQ(Parse({"--bogus", "--help"}).action, CommandAction::PrintHelp);
}

// One CommandLine is changed step by step, so the order of the checks matters. With nothing chosen
// the saved settings come back whole, and with scale 2 only the scale differs from the saved
// {true, 3}.
TEST(CommandLine, ChoicesOverrideTheSavedSettingsForThisRun) {
    const Settings saved = Display(true, 3);
    CommandLine line;
    EXPECT_EQ(ForThisRun(saved, line), saved);
    line.scale = 2;
    EXPECT_EQ(ForThisRun(saved, line), Display(true, 2));
    line.fullscreen = true;
    // Starts from default settings instead of the saved ones, so the full screen can only have
    // come from the command line.
    EXPECT_EQ(ForThisRun(Settings{}, line), Display(true, 2));
    line.scale.reset();
    // With the scale unset again, the 0 expected here is the default settings' own scale.
    EXPECT_EQ(ForThisRun(Settings{}, line), Display(true, 0));
}

}  // namespace
}  // namespace spaceduel
