#include "app/network_duel.h"

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/duel_pace.h"
#include "core/key_codes.h"
#include "match/match_loop.h"
#include "platform/net/duel_code.h"
#include "platform/net/duel_exit_status.h"
#include "platform/net/enet_link.h"
#include "platform/net/goodbye_link.h"
#include "platform/net/host_port.h"
#include "platform/net/lockstep_platform.h"
#include "platform/net/room_carrier.h"
#include "platform/net/room_message.h"
#include "platform/net/room_seat_link.h"
#include "platform/net/room_stream.h"
#include "platform/net/secure_link.h"
#include "platform/net/web_socket_address.h"
#include "platform/program_end.h"
#include "platform/recorder.h"
#include "rooms/embedded_rooms.h"
#include "text/text_mask.h"

#ifndef SPACEDUEL_VERSION
#error "SPACEDUEL_VERSION is the project's version, given by the build"
#endif

namespace spaceduel {

namespace {

LockstepPlatform* playing = nullptr;  // the duel the window's pause and figures go to
const RoomSeatLink* meeting = nullptr;  // the room the duel goes through, if any
SdlPlatform* playingWindow = nullptr;
std::string saying;         // the line the duel says now, in the window's middle
bool figuresShown = false;  // Ctrl+N: the line's figures in the window's corner

// The line's figures, a few short lines for the corner.
std::vector<std::string> FigureLines(const NetFigures& f) {
    const auto ms = [](double v) { return std::to_string(static_cast<long long>(v + 0.5)) + " ms"; };
    char loss[32];
    std::snprintf(loss, sizeof loss, "%.1f", f.lossPercent);
    std::vector<std::string> lines = {"round trip " + ms(f.roundTripMs),
            "delay " + ms(static_cast<double>(f.inputDelay) * 1000 / kDuelPollsPerSecond),
            "loss " + std::string(loss) + " in 100",
            "waits " + std::to_string(f.waits) + ", " + std::to_string(f.waitedMs) + " ms"};
    // Through a room: whether the two machines reach each other or the server carries the duel.
    if (meeting != nullptr) lines.push_back(meeting->PathText());
    return lines;
}

// The window's message in the game's own font, as a mask: a line in the
// middle and the figures in the corner, each line from its left at x 8.
std::vector<uint8_t> MessageMask(const std::string& text, const std::vector<std::string>& corner = {}) {
    std::vector<uint8_t> mask = TextMask(320, 237, text);
    for (size_t i = 0; i < corner.size(); ++i) {
        const int centre = 8 + 5 * (static_cast<int>(corner[i].size()) / 2);
        mask = MaskUnion(std::move(mask), TextMask(centre, 8 + 12 * static_cast<int>(i), corner[i]));
    }
    return mask;
}

void ShowMessage() {
    if (playingWindow == nullptr) return;
    const bool figures = figuresShown && playing != nullptr;
    playingWindow->SetMessage(MessageMask(saying, figures ? FigureLines(playing->Figures()) : std::vector<std::string>{}));
}

// The message stays until Esc; the window's own keys still work.
void ShowUntilEsc(SdlPlatform& window, const std::string& text) {
    std::fprintf(stderr, "spaceduel: %s\n", text.c_str());
    figuresShown = false;
    window.SetMessage(MessageMask(text + " - press Esc"));
    while (window.WaitKey() != kEsc) {
    }
}

}  // namespace

void ShareThePause(SdlOptions& options) {
    options.pauseChanged = [](bool paused) {
        if (playing != nullptr) playing->PauseChanged(paused);
    };
    options.whilePaused = [] { return playing == nullptr || playing->WhilePaused(); };
    options.figuresKey = [] {
        figuresShown = !figuresShown;
        ShowMessage();
    };
}

namespace {

// How long the end of the room's stream may take to reach its server.
constexpr int kStreamOutMs = 5000;

// The room's way of a duel: the server from the command line, the
// invitation or the settings, and the game's own started when asked for.
// Nothing when the duel goes without a room.
struct RoomPlace {
    HostPort server;
    WebSocketAddress webSocket;  // the pages' way in, where a page in the other seat is met
    std::string shown;  // as the invitation names it
};

// The server's WebSocket: as the command line names it, or the settings
// for their own server, or the port as far from its UDP port as their
// defaults are.
WebSocketAddress WebSocketOf(const HostPort& server, const CommandLine& line, const NetworkSettings& settings) {
    if (line.webSocket) return *line.webSocket;
    std::string why;
    const std::optional<HostPort> settingsServer =
        ParseHostPort(settings.server, static_cast<uint16_t>(kDefaultRoomPort), why);
    if (!settings.webSocket.empty() && settingsServer == server) {
        if (const std::optional<WebSocketAddress> set = ParseWebSocketAddress(settings.webSocket, why)) return *set;
    }
    const int port = server.port + (kDefaultRoomWebSocketPort - kDefaultRoomPort);
    return WebSocketAddress{false, server.host, static_cast<uint16_t>(port), "/"};
}

std::optional<RoomPlace> RoomOf(const CommandLine& line, const NetworkSettings& settings,
                                std::unique_ptr<EmbeddedRooms>& own, std::string& error) {
    std::string written;
    if (!line.joinServer.empty()) {
        written = line.joinServer;
    } else if (line.server) {
        written = *line.server;
    } else if (line.hostPort && !line.hostPortWritten && !settings.server.empty()) {
        written = settings.server;
    } else if (line.joinRoom.empty()) {
        return std::nullopt;
    }
    if (written.empty()) {
        own = EmbeddedRooms::Start(static_cast<uint16_t>(kDefaultRoomPort), [](const std::string& event) {
            std::fprintf(stderr, "spaceduel: rooms: %s\n", event.c_str());
        }, error);
        if (!own) return RoomPlace{};
        std::printf("spaceduel: the game's own room server is at %s\n", own->Address().c_str());
        std::fflush(stdout);
        return RoomPlace{{"127.0.0.1", own->Port()}, {false, "127.0.0.1", own->WsPort(), "/"}, own->Address()};
    }
    const std::optional<HostPort> server = ParseHostPort(written, static_cast<uint16_t>(kDefaultRoomPort), error);
    if (!server) return RoomPlace{};
    return RoomPlace{*server, WebSocketOf(*server, line, settings), written};
}

}  // namespace

int PlayNetworkDuel(SdlPlatform& window, const CommandLine& line, const RecordingPlace& recording,
                    const NetworkSettings& settings) {
    std::string error;
    const uint32_t build = BuildTag(SPACEDUEL_VERSION);
    const bool hosting = line.hostPort.has_value();
    const std::string code = hosting ? NewDuelCode() : line.joinCode;
    std::unique_ptr<EmbeddedRooms> ownRooms;
    const std::optional<RoomPlace> room = RoomOf(line, settings, ownRooms, error);
    // The host's copy of the run for the room's watchers; it outlives the
    // link, which may still be serviced as it closes.
    std::unique_ptr<RoomStreamSender> toWatchers;
    std::unique_ptr<EnetLink> direct;
    std::unique_ptr<RoomSeatLink> roomSeat;
    NetLink* wire = nullptr;
    std::string waiting;
    window.OpenScreen();
    if (room && !room->server.host.empty()) {
        saying = hosting ? "asking " + room->shown + " for a room" : "asking " + room->shown + " for the room";
        ShowMessage();
        window.WaitMs(1);
        constexpr int kServerAnswerMs = 5000;
        std::unique_ptr<RoomCarrier> carrier =
            hosting ? RoomCarrier::MakeRoom(room->server.host, room->server.port, true, kServerAnswerMs, error)
                    : RoomCarrier::JoinRoom(room->server.host, room->server.port, line.joinRoom, true, kServerAnswerMs,
                                            error);
        if (carrier) {
            const std::string invitation = room->shown + "/" + carrier->Code() + "/" + code;
            if (hosting) {
                std::printf("spaceduel: the invitation is %s\n", invitation.c_str());
                std::fflush(stdout);
            }
            waiting = hosting ? "waiting for player 2: invite with " + invitation + " - Esc cancels"
                              : "joining room " + carrier->Code() + " on " + room->shown + " - Esc cancels";
            roomSeat = RoomSeatLink::Over(std::move(carrier), hosting, build, room->webSocket, settings.webSocketCa,
                                          error);
            wire = roomSeat.get();
        }
    } else if (!room) {
        direct = hosting ? EnetLink::Listen(static_cast<uint16_t>(*line.hostPort), build, error)
                         : EnetLink::Join(*line.joinHost, static_cast<uint16_t>(line.joinPort), build, error);
        wire = direct.get();
    }
    if (!wire) {
        ShowUntilEsc(window, error);
        return kDuelNotConnected;
    }
    meeting = roomSeat.get();
    SecureLink link(*wire, code, hosting);
    if (!roomSeat) {
        waiting = hosting ? "waiting for player 2 on port " + std::to_string(*line.hostPort) + ", code " + code +
                                " - Esc cancels"
                          : "connecting to " + direct->Calling() + " - Esc cancels";
    }
    if (hosting && !roomSeat) {
        // Where a script or a second terminal can read it too.
        std::printf("spaceduel: the duel's code is %s\n", code.c_str());
        std::fflush(stdout);
    }
    // However the program ends from here on, the other machine is told.
    GoodbyeLink parting(link);
    LockstepOptions options;
    options.seat = hosting ? 1 : 2;
    options.rollbackTicks = line.rollbackTicks.value_or(LockstepOptions::kDefaultRollbackTicks);
    bool toldNoAnswer = false;
    options.keepAlive = [&window, &direct, &roomSeat, &toldNoAnswer, &options] {
        window.WaitMs(2);
        const bool unanswered = direct ? direct->Unanswered() : roomSeat->Unanswered();
        if (!toldNoAnswer && unanswered) {
            toldNoAnswer = true;
            options.say("no answer from " + (direct ? direct->Calling() : roomSeat->Calling()) + " yet - Esc cancels");
        }
    };
    // The window looks at the line through the duel's quiet stretches
    // without waking for its own events each time.
    options.lookWhileQuiet = [&window](int64_t periodNs, std::function<bool(int64_t)> look) {
        window.LookWhileQuiet(periodNs, std::move(look));
    };
    options.say = [](const std::string& text) {
        saying = text;
        ShowMessage();
    };
    options.figuresChanged = [] {
        if (figuresShown) ShowMessage();
    };
    options.pauseHere = [&window] { window.Pause(); };
    LockstepPlatform duel(window, parting, options);
    playingWindow = &window;

    std::unique_ptr<Recorder> recorder;
    const auto finish = [&] {
        if (recorder) recorder->Finish(duel.Polls());
    };
    const AtProgramEnd finishing(finish);

    options.say(waiting);
    PlatformInstall install(duel);
    playing = &duel;
    int status = kDuelPlayed;
    bool started = false;
    try {
        if (!duel.Connect()) {
            playing = nullptr;
            playingWindow = nullptr;
            meeting = nullptr;
            if (roomSeat) roomSeat->Bye();
            return kDuelPlayed;
        }
        started = true;
        // Both machines' recordings are the same file: the keys with the
        // times their machines stamped them at, under the host's start.
        if (recording.Any()) {
            recorder = OpenRecording(
                recording, [&duel] { return duel.LastKeyMs(); }, error, std::time_t(duel.StartTime()));
            if (!recorder) std::fprintf(stderr, "spaceduel: %s; the run is not recorded\n", error.c_str());
        }
        if (roomSeat) {
            // Both machines mark the same polls, so their recordings stay the
            // same file; the host's goes to the room, recorded here or not.
            duel.MarkPollsEvery(kRecordingMarkPolls);
            if (hosting) {
                if (!recorder) recorder = Recorder::OpenCopyOnly([&duel] { return duel.LastKeyMs(); }, std::time_t(duel.StartTime()));
                toWatchers = std::make_unique<RoomStreamSender>();
                recorder->CopyTo(toWatchers.get());
                roomSeat->StreamTo(toWatchers.get());
            }
        }
        if (recorder) duel.ListenToKeys(recorder.get());
        RunMatch();
        duel.Leave();
    } catch (const NetDuelOver& over) {
        playing = nullptr;
        finish();
        if (roomSeat) roomSeat->SendStreamOut(kStreamOutMs);
        ShowUntilEsc(window, over.message);
        status = DuelExitStatus(over.why, started);
    }
    playing = nullptr;
    playingWindow = nullptr;
    finish();
    if (roomSeat) {
        roomSeat->SendStreamOut(kStreamOutMs);
        roomSeat->Bye();
    }
    meeting = nullptr;
    return status;
}

}  // namespace spaceduel
