#pragma once
// The settings that last between runs, kept in an INI file
// ($XDG_CONFIG_HOME/spaceduel/settings.ini):
//   [display]
//   fullscreen = false
//   scale = 0
// Sections and names other than these are left to whoever reads them: a load
// passes over them and a save keeps them, comments and all, line for line.

#include <string>

#include "app/user_dirs.h"

namespace spaceduel {

inline constexpr int kMaxScale = 8;

struct DisplaySettings {
    bool fullscreen = false;
    int scale = 0;  // the window at 1..kMaxScale times 640 x 480; 0: the largest whole scale that fits the display
    bool operator==(const DisplaySettings&) const = default;
};

struct Settings {
    DisplaySettings display;
    bool operator==(const Settings&) const = default;
};

struct LoadedSettings {
    Settings settings;
    std::string warning;  // empty, or one line for standard error
};

// The settings file in the config folder (not created here).
FolderPath SettingsFilePath(const Environment& env);

// Never fails: a missing file gives the defaults and no warning. An
// unreadable file, a line that is neither a section, a comment nor
// "name = value", or a bad value gives one warning line naming the file and
// what is wrong; each setting that cannot be read keeps its default, the
// good ones stand.
LoadedSettings LoadSettings(const std::string& path);

// Writes `settings` into the file at `path`, keeping every other line of it,
// through a temporary file renamed into place, making the folder (0700) if
// missing. Empty on success, else one warning line; the old file is then
// left as it was.
std::string SaveSettings(const std::string& path, const Settings& settings);

}  // namespace spaceduel
