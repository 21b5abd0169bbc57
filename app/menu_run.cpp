/*
 * Runs the title menu in a loop. Each pass builds the menu's input from the settings and the
 * recordings folder, copies the result back into the settings and the window, and parses the
 * chosen way to play together with the program's own arguments. A refused line or a recording that
 * does not load becomes the notice of the next pass; otherwise the loop returns the parsed line,
 * or nullopt on Quit. The device's callbacks work on the same settings object, so keys changed
 * inside the menu are already in it when the menu returns.
 */
#include "app/menu_run.h"

#include <cstdio>

#include "app/recording_folder.h"
#include "computer/computer_options.h"
#include "menu/title_menu.h"
#include "menu/watch_choice.h"
#include "platform/platform.h"
#include "platform/screen.h"

namespace spaceduel {

bool NamesAWayToPlay(const CommandLine& line) {
    // Options such as noRecord do not count: a line with only those still gets the menu, and
    // ChosenCommandLine carries them into the run.
    return line.watchFile || line.watchServer || line.hostPort || line.joinHost || !line.joinRoom.empty() ||
           line.computer.seats.Any();
}

std::vector<std::string> WayToPlayArguments(const MenuResult& result) {
    const MenuChoices& c = result.choices;
    switch (result.mode) {
        case MenuMode::Computer:
            // A seat other than 1 is written as "2"; level is an index into kMenuLevels, so it
            // must lie within that table.
            return {"--computer", c.computerSeat == 1 ? "1" : "2", "--level", kMenuLevels[c.level]};
        case MenuMode::Host: return {"--host"};
        case MenuMode::Join: return {"--join", c.joinAddress};
        case MenuMode::Watch: return {"--watch", result.watchFile};
        case MenuMode::MakeRoom:
        case MenuMode::JoinRoom:  // the window's menu offers no rooms
        case MenuMode::WatchRoom:
        case MenuMode::TwoPlayers:
        case MenuMode::Quit: break;
    }
    // With nothing added, the program's own arguments are parsed again just as they were given.
    return {};
}

ParsedCommandLine ChosenCommandLine(int argc, const char* const* argv, const MenuResult& result) {
    const std::vector<std::string> added = WayToPlayArguments(result);
    std::vector<const char*> args(argv, argv + argc);
    // These pointers borrow from the strings in `added`, which must stay alive and unchanged until
    // the parse returns.
    for (const std::string& a : added) args.push_back(a.c_str());
    return ParseCommandLine(static_cast<int>(args.size()), args.data());
}

namespace {

void Warn(const std::string& line) {
    if (!line.empty()) std::fprintf(stderr, "%s\n", line.c_str());
}

// A line of the command line's refusal, without the hint that fits a terminal.
std::string Reason(std::string text) {
    // For example "spaceduel: bad port; run 'spaceduel --help'.\n" is cut to "spaceduel: bad
    // port", then loses its 11-character prefix and leaves "bad port".
    if (const size_t hint = text.find("; run 'spaceduel --help'"); hint != std::string::npos) text.resize(hint);
    while (!text.empty() && (text.back() == '\n' || text.back() == '.')) text.pop_back();
    if (text.rfind("spaceduel: ", 0) == 0) text.erase(0, 11);
    return text;
}

}  // namespace

std::optional<MenuChosen> ChooseInTitleMenu(SdlPlatform& window, int argc, const char* const* argv,
                                            const Environment& env, const FolderPath& settingsFile,
                                            Settings& settings) {
    MenuDevice device;
    // Only the keyboard switches; the pad buttons stay the player's own. Settings are read at each
    // call, so keys just changed through keepKeys are the ones that come back.
    device.typing = [&window, &settings](bool asItself) {
        if (asItself) {
            window.UseKeys(DefaultKeys(), settings.controls.padButtons);
        } else {
            window.UseKeys(settings.controls.keys, settings.controls.padButtons);
        }
    };
    device.nextPress = [&window] { return window.NextPress(); };
    device.keepKeys = [&](const ActionKeys& keys, const ActionKeys& padButtons) -> std::string {
        // Settings and window take the keys before the save, so they are in force even when there
        // is no file to write.
        settings.controls = {keys, padButtons};
        window.UseKeys(keys, padButtons);
        if (!settingsFile.Found()) return "no settings folder: the keys last until the game ends";
        return SaveSettings(settingsFile.path, {.controls = settings.controls});
    };

    PlatformInstall install(window);
    window.OpenScreen();
    std::string notice;
    for (;;) {
        MenuInput input;
        input.choices = settings.menu;
        input.volume = settings.sound.volume;
        input.reducedFlashing = settings.display.reducedFlashing;
        input.keys = settings.controls.keys;
        input.padButtons = settings.controls.padButtons;
        if (const FolderPath folder = FindFolder(UserFolder::Recordings, env); folder.Found()) {
            for (const ListedRecording& r : NewestRecordings(folder.path, kListedRecordings))
                input.recordings.push_back({r.path, r.started});
        }
        input.notice = notice;
        const MenuResult result = RunTitleMenu(input, device);

        // What the player changed on the menu is kept, whatever comes next.
        const bool changed = result.volume != settings.sound.volume ||
                             result.reducedFlashing != settings.display.reducedFlashing ||
                             (result.mode != MenuMode::Quit && result.choices != settings.menu);
        // `changed` has to be worked out before these assignments, which make both sides equal. On
        // Quit the choices are dropped, but volume and flashing are still kept.
        if (result.mode != MenuMode::Quit) settings.menu = result.choices;
        settings.sound.volume = result.volume;
        settings.display.reducedFlashing = result.reducedFlashing;
        if (changed && settingsFile.Found()) {
            Warn(SaveSettings(settingsFile.path, {.reducedFlashing = result.reducedFlashing,
                                                  .volume = result.volume,
                                                  .menu = settings.menu}));
        }
        window.SetReducedFlashing(result.reducedFlashing);
        window.SetVolume(result.volume);
        if (result.mode == MenuMode::Quit) return std::nullopt;

        const ParsedCommandLine parsed = ChosenCommandLine(argc, argv, result);
        if (parsed.action != CommandAction::Run) {
            notice = Reason(parsed.text);
            continue;
        }
        MenuChosen chosen{parsed.options, {}};
        if (chosen.line.watchFile) {
            // Loaded here, while the menu can still be shown again with the error; for other ways
            // to play `watched` stays empty.
            chosen.watched = LoadRecording(*chosen.line.watchFile);
            if (!chosen.watched.error.empty()) {
                notice = chosen.watched.error;
                continue;
            }
        }
        // The run starts with the players' own keys, and nothing the menu
        // was given, or drew, is left over for it.
        window.UseKeys(settings.controls.keys, settings.controls.padButtons);
        window.DropTypedKeys();
        Screen().Clear();
        return chosen;
    }
}

}  // namespace spaceduel
