#pragma once
// The folders the game keeps its files in, found the freedesktop way: from
// the XDG variables when they hold an absolute path, else under HOME.
//   recordings   $XDG_STATE_HOME/spaceduel/recordings  (~/.local/state/...)
//   config       $XDG_CONFIG_HOME/spaceduel            (~/.config/spaceduel)
//   pictures     $XDG_PICTURES_DIR, else the XDG_PICTURES_DIR line of
//                $XDG_CONFIG_HOME/user-dirs.dirs, else ~/Pictures
// An unset, empty or relative XDG variable counts as unset. Without a usable
// HOME a folder that needs it cannot be found: that is an error line, not a
// guess at some other folder.

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

namespace spaceduel {

// Reads one environment variable; nullopt when it is unset. The game passes
// ProcessEnvironment(); a test passes a table of its own.
using Environment = std::function<std::optional<std::string>(const char* name)>;
Environment ProcessEnvironment();

enum class UserFolder { Recordings, Config, Pictures };

// Either a path (without a trailing slash) or one line saying why there is
// none ("spaceduel: ..."), never both.
struct FolderPath {
    std::string path;
    std::string error;
    bool Found() const { return error.empty(); }
};

// Where the folder is; looks at the disk only to read user-dirs.dirs.
FolderPath FindFolder(UserFolder which, const Environment& env);

// Where the folder is, created with its parents when missing: mode 0700 for
// recordings and config, which are the player's own business, and the usual
// mode for pictures. A folder that cannot be made is an error line.
FolderPath MakeFolder(UserFolder which, const Environment& env);

// mkdir -p: every missing folder of `path` made with `mode`. Empty on
// success, else why not (the path and the system's reason).
std::string CreateFolders(const std::string& path, mode_t mode);

}  // namespace spaceduel
