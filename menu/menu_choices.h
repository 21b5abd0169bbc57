#pragma once
// What the title menu offers, remembers and answers: the way the next run
// is played, and the settings a player changes on its lines.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/key_bindings.h"

namespace spaceduel {

// The ways to play a run, and leaving the game.
// Host and Join are on this network; MakeRoom, JoinRoom and WatchRoom through
// a room server.
enum class MenuMode { TwoPlayers, Computer, Host, Join, MakeRoom, JoinRoom, WatchRoom, Watch, Quit };

// The ways to play as the settings name them ("two_players", "computer",
// "host", "join", "watch"; any case), and back; Quit has no name.
const char* MenuModeName(MenuMode mode);
std::optional<MenuMode> MenuModeNamed(std::string_view name);

// The computer's levels as the settings file and the menu name them, easiest first.
inline constexpr const char* kMenuLevels[] = {"easy", "normal", "hard"};
inline constexpr int kMenuLevelCount = 3;
// A level's place in kMenuLevels by its name, in any case.
std::optional<int> MenuLevelNamed(std::string_view name);

// What the menu remembers between runs, in the settings file's [menu].
struct MenuChoices {
    MenuMode mode = MenuMode::TwoPlayers;  // the way last played: the menu opens on its line
    int level = 1;                         // the computer's, into kMenuLevels
    int computerSeat = 2;                  // the player whose seat the computer takes, 1 or 2
    std::string joinAddress;               // the other machine's, HOST or HOST:PORT
    bool operator==(const MenuChoices&) const = default;
};

// A recording that can be watched: its file, and how the list names it.
struct RecordingEntry {
    std::string path;
    std::string label;
};

// The lines a machine can play: the page has no duel on this network (its
// friends meet in rooms), no recordings folder and no volume of its own.
struct MenuOffers {
    bool network = true;
    bool watching = true;
    bool volume = true;
    bool keys = true;
    // False where the machine picks a recording itself (the page's file
    // picker): "watch a recording" is then chosen with no file named.
    bool recordingList = true;
    // A duel against a friend through a room server ("play a friend").
    bool rooms = false;
};

struct MenuInput {
    MenuOffers offers;
    MenuChoices choices;
    int volume = 100;  // the speaker's loudness, 0 (off) to 100
    bool reducedFlashing = false;
    ActionKeys keys = DefaultKeys();
    ActionKeys padButtons = DefaultPadButtons();
    std::vector<RecordingEntry> recordings;  // the newest first
    std::string notice;  // a line shown under the menu: why the last choice could not be played
};

struct MenuResult {
    MenuMode mode = MenuMode::Quit;
    MenuChoices choices;     // as the player left them, `mode` among them (unless Quit)
    int volume = 100;
    bool reducedFlashing = false;
    std::string watchFile;   // for Watch; empty where the machine picks it
    std::string invitation;  // for JoinRoom, as typed
    std::string watchedRoom;  // for WatchRoom, as typed
    ActionKeys keys = DefaultKeys();  // as the keys screen left them (and kept them)
    ActionKeys padButtons = DefaultPadButtons();
};

}  // namespace spaceduel
