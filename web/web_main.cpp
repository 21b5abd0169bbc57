// spaceduel in a browser page: the same game on the page's platform. Every
// run is recorded as a key script into the page's memory (/recording.keys),
// which the page offers as a download; "--watch FILE" plays a recording the
// page was given instead. Otherwise the title menu chooses how to play.

#include <emscripten.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "computer/computer_pilot.h"
#include "computer/computer_platform.h"
#include "match/match_loop.h"
#include "menu/title_menu.h"
#include "platform/machine/watched_recording.h"
#include "platform/program_end.h"
#include "platform/recorder.h"
#include "platform/web/web_platform.h"

using namespace spaceduel;

namespace {

constexpr const char* kRecordingPath = "/recording.keys";

Nanos Now() { return static_cast<Nanos>(emscripten_get_now() * 1e6); }

// A recording the player chose, checked whole and then read as it plays;
// one line and no keys when it is no key script.
WatchedRecording OpenWatched(const std::string& path) {
    WatchedRecording opened = OpenWatchedRecording(path);
    if (const auto& fault = opened.fault) {
        std::fprintf(stderr, "spaceduel: the recording cannot be watched: line %lld: %s\n",
                     static_cast<long long>(fault->line), fault->message.c_str());
    }
    return opened;
}

// The title menu's choices, kept in the page's own storage between visits
// as one number: the mode, the level, the computer's seat and reduced
// flashing, four bits each; -1 when none is kept.
EM_JS(int, spaceduel_kept_menu, (), {
    try {
        const kept = localStorage.getItem("spaceduel-menu");
        return kept === null ? -1 : (kept | 0);
    } catch (e) {
        return -1;
    }
});
EM_JS(void, spaceduel_keep_menu, (int packed), {
    try {
        localStorage.setItem("spaceduel-menu", String(packed));
    } catch (e) {
    }
});

// The menu as the page offers it: no network, no recordings folder (the
// page has its own way to watch one) and no volume of its own. What it
// chose for the computer goes into `computer`; false to leave.
bool RunPageMenu(WebPlatform& pf, ComputerOptions& computer) {
    MenuInput input;
    input.offers = {.network = false, .watching = false, .volume = false, .keys = true};
    if (const int kept = spaceduel_kept_menu(); kept >= 0) {
        const int mode = kept & 15;
        input.choices.mode = mode <= static_cast<int>(MenuMode::Quit) ? static_cast<MenuMode>(mode) : MenuMode::TwoPlayers;
        input.choices.level = ((kept >> 4) & 15) % kMenuLevelCount;
        input.choices.computerSeat = ((kept >> 8) & 15) == 1 ? 1 : 2;
        input.reducedFlashing = ((kept >> 12) & 1) != 0;
    }
    MenuDevice device;
    device.nextPress = [&pf] { return pf.NextPress(); };
    device.keepKeys = [&pf](const ActionKeys& keys, const ActionKeys& padButtons) {
        pf.UseKeys(keys, padButtons);
        return std::string("kept while the page is open");
    };
    pf.OpenScreen();
    const MenuResult result = RunTitleMenu(input, device);
    const MenuChoices& c = result.choices;
    spaceduel_keep_menu(static_cast<int>(c.mode) | c.level << 4 | c.computerSeat << 8 |
                        (result.reducedFlashing ? 1 : 0) << 12);
    pf.SetReducedFlashing(result.reducedFlashing);
    pf.DropTypedKeys();
    if (result.mode == MenuMode::Computer) {
        computer.seats = c.computerSeat == 1 ? Seats{true, false} : Seats{false, true};
        computer.level = LevelNamed(kMenuLevels[c.level]).value_or(Level::Normal);
    }
    return result.mode != MenuMode::Quit;
}

}  // namespace

// The page is going away (the tab closed): the recording keeps every key
// read so far and its end.
extern "C" EMSCRIPTEN_KEEPALIVE void spaceduel_finish_recording() { RunProgramEnd(); }

int main(int argc, char** argv) {
    WebPlatform pf;
    PlatformInstall install(pf);
    const bool watching = argc == 3 && std::string(argv[1]) == "--watch";
    ComputerOptions computer;
    if (!watching && !RunPageMenu(pf, computer)) {
        pf.Finish();
        return 0;
    }
    // The computer's presses join the player's in front of the page, so the
    // recording, which listens where the game reads, holds them too.
    ComputerPlatform seats(pf);
    SeatComputers(seats, computer);
    seats.PauseBeforeHangarPresses(kComputerHangarPauseMs);
    Platform& keys = computer.seats.Any() ? static_cast<Platform&>(seats) : pf;
    PlatformInstall runInstall(keys);

    std::unique_ptr<Recorder> recorder;
    const AtProgramEnd finishRecording([&recorder, &keys] {
        if (recorder) recorder->Finish(keys.Polls());
    });
    if (watching) {
        WatchedRecording watched = OpenWatched(argv[2]);
        if (!watched.keys) {
            pf.Finish();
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
            std::fprintf(stderr, "spaceduel: %s; the run is not recorded\n", error.c_str());
    }

    RunMatch();
    RunProgramEnd();
    pf.Finish();
    return 0;
}
