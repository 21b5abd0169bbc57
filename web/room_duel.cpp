#include "web/room_duel.h"

#include <emscripten.h>

#include <cstdio>
#include <ctime>
#include <memory>

#include "core/key_codes.h"
#include "match/match_loop.h"
#include "platform/net/duel_code.h"
#include "platform/net/lockstep_platform.h"
#include "platform/net/relay_link.h"
#include "platform/net/room_stream.h"
#include "platform/net/secure_link.h"
#include "platform/net/web_socket_channel.h"
#include "platform/program_end.h"
#include "platform/recorder.h"
#include "platform/web/page_calls.h"
#include "web/seat_return.h"

#ifndef SPACEDUEL_VERSION
#error "SPACEDUEL_VERSION is the project's version, given by the build"
#endif

namespace spaceduel {

namespace {

LockstepPlatform* playing = nullptr;  // the duel the page's pause goes to

// The line stays until Esc, the page's warning; the page's own keys still work.
void ShowUntilEsc(WebPlatform& page, const std::string& text) {
    std::fprintf(stderr, "spaceduel: %s - press Esc\n", text.c_str());
    while (page.WaitKey() != kEsc) {
    }
}

// After the duel, what the server has not taken of the room's stream yet
// goes, for this long at most, so that the watchers see the end too.
constexpr int64_t kStreamOutNs = 5000 * int64_t{1000000};

// Both seats mark the same polls, so their recordings stay the same file;
// the host's goes to the room for its watchers as it is written, whether
// this page keeps a recording or not.
std::unique_ptr<RoomStreamSender> StreamToWatchers(LockstepPlatform& duel, std::unique_ptr<Recorder>& recorder,
                                                   RelayLink& relay, bool hosting) {
    duel.MarkPollsEvery(kRecordingMarkPolls);
    if (!hosting) return nullptr;
    if (!recorder)
        recorder = Recorder::OpenCopyOnly([&duel] { return duel.LastKeyMs(); }, std::time_t(duel.StartTime()));
    auto sender = std::make_unique<RoomStreamSender>();
    recorder->CopyTo(sender.get());
    relay.StreamTo(sender.get());
    return sender;
}

// The stream's last lines (the run's end among them) go before the seat
// leaves the room; a line that drops meanwhile comes back for them.
void SendStreamOut(WebPlatform& page, RelayLink& relay, SeatReturn& line, const RoomStreamSender* sender) {
    if (sender != nullptr) {
        for (const int64_t until = relay.NowNs() + kStreamOutNs;
             !sender->AllTaken() && !relay.Lost() && relay.NowNs() < until;) {
            line.Look(relay);
            relay.Service(0);
            page.WaitMs(20);
        }
    }
    relay.StreamTo(nullptr);
    relay.Close();
}

}  // namespace

MachineOptions RoomDuelPause() {
    MachineOptions options;
    options.pauseChanged = [](bool paused) {
        if (playing != nullptr) playing->PauseChanged(paused);
    };
    options.whilePaused = [] { return playing == nullptr || playing->WhilePaused(); };
    return options;
}

void PlayRoomDuel(WebPlatform& page, const RoomWords& words, const std::string& recordingPath) {
    page.OpenScreen();
    const bool hosting = !words.room;
    std::string error;
    std::unique_ptr<WebSocketChannel> channel = WebSocketChannel::Open(words.server, error);
    if (!channel) {
        ShowUntilEsc(page, error);
        return;
    }
    // The host's stream for the room's watchers; it outlives the link.
    std::unique_ptr<RoomStreamSender> toWatchers;
    SeatReturn line(words.server, std::move(channel));
    RelayLink relay(line.Channel(), BuildTag(SPACEDUEL_VERSION));
    // The duel's code never goes to the server: only the room's does.
    const std::string code = hosting ? NewDuelCode() : words.duel;
    if (hosting)
        relay.MakeRoom();
    else
        relay.JoinRoom(*words.room);
    SecureLink link(relay, code, hosting);

    LockstepOptions options;
    options.seat = hosting ? 1 : 2;
    bool invited = false;
    const std::string waiting = hosting ? "asking " + words.server + " for a room - Esc cancels"
                                        : "joining room " + CodeText(*words.room) + " - Esc cancels";
    // The page shows the duel's lines beside the picture.
    options.say = [](const std::string& text) { page_say(text.c_str()); };
    options.keepAlive = [&] {
        page.WaitMs(2);
        line.Look(relay);
        if (relay.Lost()) throw NetDuelOver{NetDuelOver::Why::Refused, relay.GoneReason()};
        if (hosting && !invited && relay.Code()) {
            invited = true;
            const std::string room = CodeText(*relay.Code());
            page_room_invitation(room.c_str(), code.c_str());
            std::printf("spaceduel: room %s, duel's code %s\n", room.c_str(), code.c_str());
        }
    };
    options.pauseHere = [&page] { page.Pause(); };
    LockstepPlatform duel(page, link, options);

    std::unique_ptr<Recorder> recorder;
    const auto finish = [&] {
        if (recorder) recorder->Finish(duel.Polls());
    };
    // The page going away ends the duel as a closed window does: the
    // recording finished, the friend told, and the seat leaves the room at
    // once, with what of the stream can go first, since nothing of the page
    // runs after.
    bool over = false;
    const AtProgramEnd leaving([&] {
        finish();
        if (!over) {
            over = true;
            link.Send(ByeMessage{});
        }
        relay.LeaveNow();
    });

    options.say(waiting);
    PlatformInstall install(duel);
    playing = &duel;
    try {
        if (!duel.Connect()) {
            playing = nullptr;
            over = true;
            return;
        }
        // Both pages' recordings are the same file: the keys with the times
        // their machines stamped them, under the host's start.
        recorder = Recorder::Open(
            recordingPath, [&duel] { return duel.LastKeyMs(); }, error, std::time_t(duel.StartTime()));
        if (!recorder) std::fprintf(stderr, "spaceduel: %s; the run is not recorded\n", error.c_str());
        toWatchers = StreamToWatchers(duel, recorder, relay, hosting);
        if (recorder) duel.ListenToKeys(recorder.get());
        RunMatch();
        over = true;
        duel.Leave();
    } catch (const NetDuelOver& ended) {
        over = true;
        playing = nullptr;
        finish();
        SendStreamOut(page, relay, line, toWatchers.get());
        ShowUntilEsc(page, ended.message);
        return;
    }
    playing = nullptr;
    finish();
    SendStreamOut(page, relay, line, toWatchers.get());
}

}  // namespace spaceduel
