// spaceduel in a browser page: the same game on the page's platform. The
// page starts one instance of this program for each run, with the run's mode
// as words of the page's address ("computer=2", "level=hard"), or a
// recording the player chose to watch ("--watch /watch.keys", which no
// address gives: each of its words has its "="). Every run that
// is played is recorded as a key script into the instance's memory
// (/recording.keys), which the page offers as a download and keeps when it
// goes away. With no words at all, the title menu chooses the run.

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
#include "menu/title_menu.h"
#include "platform/machine/watched_recording.h"
#include "platform/program_end.h"
#include "platform/recorder.h"
#include "platform/web/page_calls.h"
#include "platform/web/web_platform.h"

using namespace spaceduel;

namespace {

constexpr const char* kRecordingPath = "/recording.keys";

Nanos Now() { return static_cast<Nanos>(emscripten_get_now() * 1e6); }

void Say(const std::string& line) { std::fprintf(stderr, "spaceduel: %s\n", line.c_str()); }

// What this run is: two players at one keyboard, the computer in a seat, or
// a recording watched. The title menu's choice is one of these as well.
struct PageMode {
    std::optional<std::string> watchFile;
    ComputerOptions computer;
};

// The run's words (the address's, or the page's own --watch FILE) as a
// mode; a word that names nothing known is said and left out, a value that
// cannot be taken refuses the run (none).
std::optional<PageMode> ModeOf(int argc, char** argv) {
    PageMode mode;
    std::optional<Level> level;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        const size_t equals = word.find('=');
        const std::string_view name = word.substr(0, equals);
        const std::string_view value = equals == std::string_view::npos ? std::string_view{} : word.substr(equals + 1);
        const std::string quoted = PrintableQuote(std::string(value));
        if (word == "--watch" && i + 1 < argc) {
            mode.watchFile = argv[++i];
        } else if (name == "computer") {
            const std::optional<Seats> seats = SeatsNamed(value);
            if (!seats) {
                Say("computer= wants 1, 2 or both, not " + quoted);
                return std::nullopt;
            }
            mode.computer.seats = *seats;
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

// The page is going away for good (the tab closed, another address): the
// recording keeps every key read so far and its end. Once the run has ended
// there is nothing left to finish, and the call does nothing.
extern "C" EMSCRIPTEN_KEEPALIVE void spaceduel_finish_recording() { RunProgramEnd(); }

int main(int argc, char** argv) {
    WebPlatform pf;
    std::optional<PageMode> mode = ModeOf(argc, argv);
    if (!mode) {
        pf.Finish(true);
        return 2;
    }
    if (argc == 1) {
        PlatformInstall menuInstall(pf);
        if (!RunPageMenu(pf, mode->computer)) {
            pf.Finish();
            return 0;
        }
    }

    // The computer's presses join the page's keys in front of it, so the
    // recording, which listens where the game reads, holds them too.
    ComputerPlatform seats(pf);
    SeatComputers(seats, mode->computer);
    page_computer_seats(mode->computer.seats.one, mode->computer.seats.two);
    seats.PauseBeforeHangarPresses(kComputerHangarPauseMs);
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
