// spaceduel: two players, one keyboard, one window. Every run is recorded as
// a key script unless asked not to; --watch plays a recording back,
// --watch-room a room's duel as it is played;
// --computer puts the computer in a seat. With no way to play asked for,
// the title menu chooses one.

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>
#include <string>

#include "app/command_line.h"
#include "app/menu_run.h"
#include "app/network_duel.h"
#include "app/recording_folder.h"
#include "app/room_watching.h"
#include "app/screenshot.h"
#include "app/settings.h"
#include "app/user_dirs.h"
#include "app/watching.h"
#include "computer/computer_pilot.h"
#include "computer/computer_platform.h"
#include "core/printable_text.h"
#include "platform/net/duel_exit_status.h"
#include "match/match_loop.h"
#include "platform/program_end.h"
#include "platform/recorder.h"
#include "platform/sdl/host_clock.h"
#include "platform/sdl/sdl_platform.h"
#include "render/ship_icon.h"

using namespace spaceduel;

namespace {

void Warn(const std::string& line) {
    if (!line.empty()) std::fprintf(stderr, "%s\n", line.c_str());
}

// Where this run is recorded: the file asked for, or a new one in the
// recordings folder (the oldest beyond the kept number removed). Nowhere
// when the run is not recorded.
RecordingPlace RecordingPlaceOf(const CommandLine& line, const Environment& env) {
    if (line.noRecord || line.watchFile || line.watchServer) return {};
    if (line.recordFile) return {*line.recordFile, {}};
    const FolderPath folder = MakeFolder(UserFolder::Recordings, env);
    if (!folder.Found()) {
        Warn(folder.error + "; the run is not recorded");
        return {};
    }
    PruneRecordings(folder.path, kKeptRecordings - 1);
    return {{}, folder.path, std::time(nullptr)};
}

}  // namespace

int main(int argc, char** argv) {
    const ParsedCommandLine parsed = ParseCommandLine(argc, argv);
    if (parsed.action != CommandAction::Run) {
        std::fputs(parsed.text.c_str(), parsed.action == CommandAction::Refuse ? stderr : stdout);
        return parsed.exitStatus;
    }
    CommandLine line = parsed.options;
    const Environment env = ProcessEnvironment();
    // A break, a kill or a closed terminal ends the run at once; the
    // recording keeps every key read so far.
    EndProgramOnSignals();

    // A recording that cannot be made, or would write over another, is
    // refused before any window opens; so is one that cannot be watched.
    if (line.recordFile) {
        if (const std::string problem = RecordFileProblem(*line.recordFile, line.force); !problem.empty()) {
            Warn("spaceduel: " + problem);
            return 2;
        }
    }
    LoadedRecording watched;
    if (line.watchFile) {
        watched = LoadRecording(*line.watchFile);
        if (!watched.error.empty()) {
            Warn("spaceduel: " + watched.error);
            return 2;
        }
    }

    WatchedRoom room;
    if (line.watchServer) {
        room = OpenWatchedRoom(*line.watchServer, line.watchRoom);
        if (!room.reader) {
            Warn("spaceduel: " + room.error);
            return kDuelNotConnected;
        }
    }

    Settings saved;
    const FolderPath settingsFile = SettingsFilePath(env);
    if (settingsFile.Found()) {
        LoadedSettings loaded = LoadSettings(settingsFile.path);
        for (const std::string& warning : loaded.warnings) Warn(warning);
        saved = loaded.settings;
    }
    const Settings run = ForThisRun(saved, line);

    SdlOptions options;
    options.scale = run.display.scale;
    options.fullscreen = run.display.fullscreen;
    // The desktop's icon for the window: the game's own, as its menu entry shows it.
    constexpr int kWindowIconSide = 64;
    options.icon = {kWindowIconSide, ShipIconRgba(kWindowIconSide)};
    options.volume = run.sound.volume;
    options.reducedFlashing = run.display.reducedFlashing;
    options.keys = run.controls.keys;
    options.padButtons = run.controls.padButtons;
    // F11 saves the one line it changes, into the file as it is by then.
    options.fullscreenChanged = [&settingsFile](bool fullscreen) {
        if (settingsFile.Found()) Warn(SaveSettings(settingsFile.path, {.fullscreen = fullscreen}));
    };
    options.screenshot = [&env](const std::vector<uint8_t>& pixels, int backdrop) {
        const SavedScreenshot shot = SaveScreenshot(env, pixels, backdrop);
        Warn(shot.line);
        return shot.name.empty() ? std::string("no screenshot saved") : "screenshot: " + shot.name;
    };
    ShareThePause(options);

    SdlPlatform pc(std::move(options));
    if (!NamesAWayToPlay(line)) {
        std::optional<MenuChosen> chosen = ChooseInTitleMenu(pc, argc, argv, env, settingsFile, saved);
        if (!chosen) return 0;
        line = std::move(chosen->line);
        watched = std::move(chosen->watched);
    }
    // The hangar's screens show the game's own keys: the window says once
    // that other keys play.
    if (!line.watchFile && !line.watchServer && saved.controls != ControlSettings{}) {
        pc.OpenScreen();
        pc.ShowNote("your own keys play - the hangar shows the default keys");
    }
    if (line.hostPort || line.joinHost || !line.joinRoom.empty()) {
        return PlayNetworkDuel(pc, line, RecordingPlaceOf(line, env), run.network);
    }
    // The computer's presses join the keyboard's in front of the window, so
    // the recording, which listens where the game reads, holds them too.
    // Each game against the computer is a new one unless its seed is given.
    ComputerOptions computer = line.computer;
    if (!line.computerSeed) computer.seed = std::random_device{}();
    ComputerPlatform seats(pc);
    SeatComputers(seats, computer);
    for (const int player : {1, 2}) {
        if (player == 1 ? line.computer.seats.one : line.computer.seats.two)
            pc.LabelSeat(player, std::string("the computer plays here (") + LevelName(line.computer.level) + ")");
    }
    seats.PauseBeforeHangarPresses(kShownHangarPressMs);
    Platform& keys = line.computer.seats.Any() ? static_cast<Platform&>(seats) : pc;
    PlatformInstall install(keys);

    // However the program ends, the recording ends at the polls read.
    std::unique_ptr<Recorder> recorder;
    const AtProgramEnd finishRecording([&recorder, &keys] {
        if (recorder) recorder->Finish(keys.Polls());
    });
    if (const RecordingPlace place = RecordingPlaceOf(line, env); place.Any()) {
        const Nanos start = HostNow();
        std::string error;
        recorder = OpenRecording(place, [start] { return (HostNow() - start) / kNanosPerMs; }, error);
        if (recorder && computer.seats.Any())
            recorder->Note("the computer played " + std::string(LevelName(computer.level)) + " with --computer-seed " +
                           std::to_string(computer.seed) + "; the keys below replay the run without it");
        if (recorder)
            keys.ListenToKeys(recorder.get());
        else
            Warn("spaceduel: " + error + "; the run is not recorded");
    }
    if (line.watchFile) pc.Watch(std::move(watched.keys), watched.endPolls);
    if (room.keys) pc.Watch(std::move(room.keys), -1);

    RunMatch();
    if (room.reader) {
        room.StopReading();  // before the window, which holds what it reads into
        Warn("spaceduel: the duel in room " + line.watchRoom + " is over");
    }
    RunProgramEnd();
    return 0;
}
