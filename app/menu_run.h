#pragma once
// The title menu in the window, and the run it chooses: a way to play
// chosen on the menu is the command line that asks for it, the player's
// own options (the display, the recording) kept, so the run is the one
// that command line plays.

#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/settings.h"
#include "app/user_dirs.h"
#include "app/watching.h"
#include "menu/menu_choices.h"
#include "platform/sdl/sdl_platform.h"

namespace spaceduel {

// Whether the command line names a way to play, so that no menu is shown.
bool NamesAWayToPlay(const CommandLine& line);

// The options that ask for the menu's way to play: "--computer 2 --level
// hard", "--join ADDRESS", ...; none for two players (or Quit).
std::vector<std::string> WayToPlayArguments(const MenuResult& result);

// The program's arguments with the way to play added, parsed as the
// command line is.
ParsedCommandLine ChosenCommandLine(int argc, const char* const* argv, const MenuResult& result);

// What the menu's run is played with.
struct MenuChosen {
    CommandLine line;
    LoadedRecording watched;  // for a recording to watch
};

// Shows the menu in `window` until a way to play is chosen that can be
// played, or leaving (nullopt). Its choices are kept in the settings file
// (`settings` as loaded, kept up to date) and put in force in the window;
// a choice that cannot be played (a recording that cannot be watched, an
// address that is none) brings the menu back with the reason.
std::optional<MenuChosen> ChooseInTitleMenu(SdlPlatform& window, int argc, const char* const* argv,
                                            const Environment& env, const FolderPath& settingsFile,
                                            Settings& settings);

}  // namespace spaceduel
