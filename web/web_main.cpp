// spaceduel in a browser page: the same game on the page's platform. The
// page starts one instance of this program for each run, with the run's mode
// as words of the page's address ("play=two", "computer=2", "level=hard"),
// or a recording the player chose to watch ("--watch /watch.keys", which no
// address gives: each of its words has its "="). With no mode among the
// words the instance shows the title menu, and hands its choice back to the
// page as the words of the run it names. What the menu remembers (the way
// last played, the sound, the flashing, the players' own keys) the page
// keeps, and every run plays with it. Every run that
// is played is recorded as a key script into the instance's memory
// (/recording.keys), which the page offers as a download and keeps when it
// goes away.

#include <emscripten.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "computer/computer_options.h"
#include "computer/computer_pilot.h"
#include "computer/computer_platform.h"
#include "core/printable_text.h"
#include "match/match_loop.h"
#include "menu/menu_memory.h"
#include "menu/title_menu.h"
#include "platform/machine/watched_recording.h"
#include "platform/program_end.h"
#include "platform/recorder.h"
#include "platform/web/page_calls.h"
#include "platform/web/web_platform.h"
#include "web/page_memory.h"
#include "web/room_duel.h"
#include "web/room_watch.h"

using namespace spaceduel;

namespace {

constexpr const char* kRecordingPath = "/recording.keys";

Nanos Now() { return static_cast<Nanos>(emscripten_get_now() * 1e6); }

void Say(const std::string& line) { std::fprintf(stderr, "spaceduel: %s\n", line.c_str()); }

// What this run is: two players at one keyboard, the computer in a seat, or
// a recording watched. The title menu's choice is one of these as well.
struct PageMode {
    bool named = false;  // a mode was among the words; none: the title menu chooses one
    std::optional<std::string> watchFile;
    ComputerOptions computer;
    std::optional<bool> reducedFlashing;  // for this run; none: as the menu left it
    std::optional<RoomWords> room;  // a duel against a friend through a room server
    std::optional<RoomWatchWords> watchRoom;  // a friend's room watched
};

// The run's words (the address's, or the page's own --watch FILE) as a
// mode; a word that names nothing known is said and left out, a value that
// cannot be taken refuses the run (none).
std::optional<PageMode> ModeOf(int argc, char** argv) {
    PageMode mode;
    std::optional<Level> level;
    std::optional<std::string> room, duel, server, invitation, watch;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        const size_t equals = word.find('=');
        const std::string_view name = word.substr(0, equals);
        const std::string_view value = equals == std::string_view::npos ? std::string_view{} : word.substr(equals + 1);
        const std::string quoted = PrintableQuote(std::string(value));
        if (word == "--watch" && i + 1 < argc) {
            mode.named = true;
            mode.watchFile = argv[++i];
        } else if (name == "play") {
            if (value != "two") {
                Say("play= wants two, not " + quoted);
                return std::nullopt;
            }
            mode.named = true;
        } else if (name == "flashing") {
            if (value != "reduced" && value != "full") {
                Say("flashing= wants reduced or full, not " + quoted);
                return std::nullopt;
            }
            mode.reducedFlashing = value == "reduced";
        } else if (name == "computer") {
            const std::optional<Seats> seats = SeatsNamed(value);
            if (!seats) {
                Say("computer= wants 1, 2 or both, not " + quoted);
                return std::nullopt;
            }
            mode.computer.seats = *seats;
            mode.named = true;
        } else if (name == "room" || name == "duel" || name == "server" || name == "invitation" || name == "watch") {
            (name == "room"         ? room
             : name == "duel"       ? duel
             : name == "server"     ? server
             : name == "invitation" ? invitation
                                    : watch) = std::string(value);
        } else if (name == "level") {
            level = LevelNamed(value);
            if (!level) {
                Say("level= wants easy, normal or hard, not " + quoted);
                return std::nullopt;
            }
        } else {
            Say("the address's " + PrintableQuote(std::string(name)) + " means nothing to the game; it is left out");
        }
    }
    if (duel && !room) Say("duel= is for joining a room (room=CODE); it is left out");
    if (watch && (room || invitation)) {
        Say("watch= watches a friend's room and room= plays in one: the address wants one of them");
        return std::nullopt;
    }
    if (watch) {
        std::string error;
        mode.watchRoom = RoomWatchWordsFrom(*watch, server.value_or(""), error);
        if (!mode.watchRoom) {
            Say(error);
            return std::nullopt;
        }
        mode.named = true;
    }
    if (room || invitation) {
        std::string error;
        mode.room = invitation ? RoomWordsOfInvitation(*invitation, server.value_or(""), error)
                               : RoomWordsFrom(*room, duel.value_or(""), server.value_or(""), error);
        if (!mode.room) {
            Say(error);
            return std::nullopt;
        }
        mode.named = true;
    }
    if (level) {
        if (mode.computer.seats.Any())
            mode.computer.level = *level;
        else
            Say("level= is for the computer (computer=1, 2 or both); it is left out");
    }
    return mode;
}

// A recording the player chose, checked whole and then read as it plays;
// one line and no keys when it is no key script.
WatchedRecording OpenWatched(const std::string& path) {
    WatchedRecording opened = OpenWatchedRecording(path);
    if (const auto& fault = opened.fault) {
        Say("the recording cannot be watched: line " + std::to_string(fault->line) + ": " + fault->message);
    }
    return opened;
}

// The words of the run the menu chose, one a line, as page_menu_chose
// takes them.
std::string MenuWords(const MenuResult& result) {
    std::string words;
    switch (result.mode) {
        case MenuMode::TwoPlayers: words = "play=two\n"; break;
        case MenuMode::Computer:
            words = std::string("computer=") + (result.choices.computerSeat == 1 ? "1" : "2") + "\nlevel=" +
                    kMenuLevels[result.choices.level] + "\n";
            break;
        case MenuMode::Watch: words = "watch\n"; break;
        case MenuMode::MakeRoom: words = "room=new\n"; break;
        case MenuMode::JoinRoom: words = "invitation=" + result.invitation + "\n"; break;
        case MenuMode::WatchRoom: words = "watch=" + result.watchedRoom + "\n"; break;
        case MenuMode::Host:
        case MenuMode::Join:
        case MenuMode::Quit: break;
    }
    return words;
}

// The title menu, in an instance of its own: no key it reads is recorded,
// and the run it chooses starts afresh. The page plays a friend through a
// room server rather than on this network, and lists no recordings (its file picker chooses one). Its choices are
// kept as the menu leaves them, and the keys screen's at once.
int ChooseInMenu(WebPlatform& pf, MenuMemory memory, bool reducedFlashing) {
    PlatformInstall install(pf);
    pf.SetReducedFlashing(reducedFlashing);
    pf.OpenScreen();
    MenuDevice device;
    device.typing = [&pf, &memory](bool asItself) {
        pf.UseKeys(asItself ? DefaultKeys() : memory.controls.keys, memory.controls.padButtons);
    };
    device.nextPress = [&pf] { return pf.NextPress(); };
    device.keepKeys = [&pf, &memory](const ActionKeys& keys, const ActionKeys& padButtons) {
        memory.controls = {keys, padButtons};
        pf.UseKeys(keys, padButtons);
        return KeepPageMemory(memory);
    };
    device.checkInvitation = InvitationTrouble;
    device.checkWatchedRoom = WatchedRoomTrouble;
    MenuInput input;
    input.offers.network = false;
    input.offers.recordingList = false;
    input.offers.rooms = true;
    input.choices = memory.choices;
    input.volume = memory.volume;
    input.reducedFlashing = reducedFlashing;
    input.keys = memory.controls.keys;
    input.padButtons = memory.controls.padButtons;
    const MenuResult result = RunTitleMenu(input, device);
    KeepPageMemory(MemoryAfter(memory, result));
    page_menu_chose(MenuWords(result).c_str());
    return 0;
}

}  // namespace

// The page is going away for good (the tab closed, another address): the
// recording keeps every key read so far and its end. Once the run has ended
// there is nothing left to finish, and the call does nothing.
extern "C" EMSCRIPTEN_KEEPALIVE void spaceduel_finish_recording() { RunProgramEnd(); }

int main(int argc, char** argv) {
    WebPlatform pf(RoomDuelPause());
    const std::optional<PageMode> mode = ModeOf(argc, argv);
    if (!mode) {
        pf.Finish(true);
        return 2;
    }
    const MenuMemory memory = PageMemory();
    const bool reducedFlashing = mode->reducedFlashing.value_or(memory.reducedFlashing);
    pf.UseKeys(memory.controls.keys, memory.controls.padButtons);
    page_volume(memory.volume);
    if (!mode->named) return ChooseInMenu(pf, memory, reducedFlashing);
    pf.SetReducedFlashing(reducedFlashing);
    if (mode->watchRoom) {
        const bool watched = WatchRoom(pf, *mode->watchRoom);
        RunProgramEnd();
        pf.Finish(!watched);
        return watched ? 0 : 2;
    }
    if (!mode->watchFile && memory.controls != ControlSettings{}) page_own_keys();
    if (mode->room) {
        PlayRoomDuel(pf, *mode->room, kRecordingPath);
        RunProgramEnd();
        pf.Finish();
        return 0;
    }

    // The computer's presses join the page's keys in front of it, so the
    // recording, which listens where the game reads, holds them too.
    ComputerPlatform seats(pf);
    SeatComputers(seats, mode->computer);
    page_computer_seats(mode->computer.seats.one, mode->computer.seats.two);
    seats.PauseBeforeHangarPresses(kShownHangarPressMs);
    Platform& keys = mode->computer.seats.Any() ? static_cast<Platform&>(seats) : pf;
    PlatformInstall install(keys);

    std::unique_ptr<Recorder> recorder;
    const AtProgramEnd finishRecording([&recorder, &keys] {
        if (recorder) recorder->Finish(keys.Polls());
    });
    if (mode->watchFile) {
        WatchedRecording watched = OpenWatched(*mode->watchFile);
        if (!watched.keys) {
            pf.Finish(true);
            return 2;
        }
        pf.Watch(std::move(watched.keys), watched.endPolls);
    } else {
        const Nanos start = Now();
        std::string error;
        recorder = Recorder::Open(
            kRecordingPath, [start] { return (Now() - start) / kNanosPerMs; }, error);
        if (recorder)
            keys.ListenToKeys(recorder.get());
        else
            Say(error + "; the run is not recorded");
    }

    RunMatch();
    RunProgramEnd();
    pf.Finish();
    return 0;
}
