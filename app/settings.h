#pragma once
// The settings that last between runs, kept in an INI file
// ($XDG_CONFIG_HOME/spaceduel/settings.ini):
//   [display]
//   fullscreen = false
//   scale = 0
//   reduced_flashing = false
//   [sound]
//   volume = 100
//   [menu]: the title menu's choices, which it opens with
//   mode = two_players (computer, host, join, watch)
//   level = normal
//   computer_seat = 2
//   join = HOST[:PORT]
//   [network]
//   server = HOST[:PORT]: the room server --host makes its rooms on
//   web_socket = ws[s]://HOST[:PORT]/PATH: that server's WebSocket, for a
//     rival on a page, where it is not the port after the server's UDP port
//   web_socket_ca = FILE: a CA's certificates, trusted for wss:// besides the machine's
//   [keys.player1], [keys.player2]: the players' own keys (control_settings.h)
// A load names sections and names other than these, and passes over them; a
// save keeps them, comments and all, line for line.
// The game writes only what the player changes in it (F11's fullscreen,
// the title menu's lines, the keys screen's keys).

#include <optional>
#include <string>
#include <vector>

#include "app/user_dirs.h"
#include "menu/menu_choices.h"
#include "platform/pc/control_settings.h"

namespace spaceduel {

inline constexpr int kMaxScale = 8;

struct DisplaySettings {
    bool fullscreen = false;
    int scale = 0;  // the window at 1..kMaxScale times 640 x 480; 0: the largest whole scale that fits the display
    bool reducedFlashing = false;  // the duel's hit flashes in a thin frame round the picture, not over it all
    bool operator==(const DisplaySettings&) const = default;
};

inline constexpr int kMaxVolume = 100;

struct SoundSettings {
    int volume = kMaxVolume;  // the speaker's loudness, 0 (silent) to kMaxVolume
    bool operator==(const SoundSettings&) const = default;
};

struct NetworkSettings {
    // The room server (HOST[:PORT], 47475 if no port) where --host makes a
    // room and shows its invitation; empty: none, --host waits on its port.
    std::string server;
    // Where the windows reach the pages' seats of that server, as
    // ParseWebSocketAddress reads it; empty: the port after its UDP port.
    std::string webSocket;
    // A file of PEM certificates trusted for a wss:// WebSocket beside the
    // machine's own (a private deployment's CA); empty: the machine's alone.
    std::string webSocketCa;
    bool operator==(const NetworkSettings&) const = default;
};

struct Settings {
    DisplaySettings display;
    SoundSettings sound;       // the volume, changed on the title menu
    ControlSettings controls;  // the players' own keys, changed on the keys screen
    MenuChoices menu;
    NetworkSettings network;  // written by the player alone
    bool operator==(const Settings&) const = default;
};

struct LoadedSettings {
    Settings settings;
    // A line for standard error for each problem, in the order of the file,
    // then the players' keys that cannot be had (each such action keeps its
    // default key).
    std::vector<std::string> warnings;
};

// The settings file in the config folder (not created here).
FolderPath SettingsFilePath(const Environment& env);

// Never fails: a missing file gives the defaults and no warning. A file
// that cannot be read gives one warning line and the defaults. Otherwise
// each problem is a line of its own, naming the file, the line and what is
// wrong: a line that is neither a section, a comment nor "name = value" (it
// is skipped, the rest still counts), a section or a name the game does not
// read (with the known one nearest to it, when one is near), a bad value
// (that setting keeps its default, the good ones stand).
LoadedSettings LoadSettings(const std::string& path);

// What a save writes: each setting given, and no other. The keys are
// written as every binding of every player, those on their default keys
// only over lines that say otherwise.
struct SettingsChange {
    std::optional<bool> fullscreen = std::nullopt;
    std::optional<int> scale = std::nullopt;
    std::optional<bool> reducedFlashing = std::nullopt;
    std::optional<int> volume = std::nullopt;
    std::optional<MenuChoices> menu = std::nullopt;
    std::optional<ControlSettings> controls = std::nullopt;
};

// Writes `change` into the file at `path` as the file stands at the time of
// the save: the lines of the settings given change, and every other line
// (the player's edits made while the game ran among them) stays as it is.
// Goes through a temporary file renamed into place (ReplaceFile: a symbolic
// link and the file's mode are kept), making the folder (0700) if missing.
// A file the game cannot read (LoadSettings' warning says so) is not written
// over. Empty on success, else one warning line; the old file is then left
// as it was.
std::string SaveSettings(const std::string& path, const SettingsChange& change);

}  // namespace spaceduel
