/*
 * Finds, and on request creates, the folders for recordings, settings and screenshots. FindFolder
 * only works out a path, from an XDG variable if it is absolute and otherwise from HOME;
 * MakeFolder adds CreateFolders, which walks down the path. Variables are read through the
 * Environment passed in, so a caller can supply its own. Errors travel in FolderPath beside an
 * empty path, and Found() has to be checked before a path is extended.
 */
#include "app/user_dirs.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "core/printable_text.h"

namespace spaceduel {

namespace {

// What the folder is for, as the error lines name it.
const char* Purpose(UserFolder which) {
    switch (which) {
        case UserFolder::Recordings: return "recordings";
        case UserFolder::Config: return "settings";
        case UserFolder::Pictures: return "screenshots";
    }
    return "files";
}

// Stops at one character, so "/" and "//" both end as "/" and not as an empty path.
std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string Join(const std::string& base, const std::string& rest) {
    return base == "/" ? "/" + rest : base + "/" + rest;
}

// A relative or empty value counts as not set, so the caller goes on to its fallback instead of
// reporting an error.
std::optional<std::string> AbsoluteVariable(const Environment& env, const char* name) {
    std::optional<std::string> value = env(name);
    if (value && !value->empty() && value->front() == '/') return WithoutTrailingSlashes(*value);
    return std::nullopt;
}

// HOME is the last resort, so here a missing or relative value is an error, with `which` naming
// what has no folder.
FolderPath Home(const Environment& env, UserFolder which) {
    const std::optional<std::string> home = env("HOME");
    const std::string noFolder = std::string(", so there is no folder for ") + Purpose(which);
    if (!home || home->empty()) return {"", "spaceduel: HOME is not set" + noFolder};
    if (home->front() != '/')
        return {"", "spaceduel: HOME " + PrintableQuote(*home) + " is not an absolute path" + noFolder};
    return {WithoutTrailingSlashes(*home), ""};
}

// The XDG base folder in `variable`, else `fallback` under HOME.
FolderPath BaseFolder(const Environment& env, const char* variable, const char* fallback, UserFolder which) {
    if (std::optional<std::string> base = AbsoluteVariable(env, variable)) return {*base, ""};
    FolderPath home = Home(env, which);
    if (!home.Found()) return home;
    return {Join(home.path, fallback), ""};
}

// The value of the last XDG_PICTURES_DIR="..." line, as xdg-user-dirs writes
// it: "$HOME/rest" or an absolute path, with \ escaping the next character.
// Anything else in the file, and any value not absolute, is passed over.
std::optional<std::string> PicturesLine(const std::string& file, const Environment& env) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    // The opening quote is part of the name looked for, so an unquoted value is passed over, and
    // so is a line commented out with '#'.
    static constexpr std::string_view kName = "XDG_PICTURES_DIR=\"";
    std::optional<std::string> found;
    std::string line;
    while (std::getline(in, line)) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, kName.size(), kName) != 0) continue;
        std::string value;
        bool closed = false;
        for (size_t i = start + kName.size(); i < line.size(); ++i) {
            // Taking the next character unseen lets \" stand inside the value without closing it.
            // A backslash at the very end of the line is kept as it is, but such a line has no
            // closing quote and is skipped.
            if (line[i] == '\\' && i + 1 < line.size()) {
                value += line[++i];
            } else if (line[i] == '"') {
                closed = true;
                break;
            } else {
                value += line[i];
            }
        }
        if (!closed) continue;
        static constexpr std::string_view kHome = "$HOME";
        // The character after $HOME must be '/' or nothing: with HOME as /home/me, "$HOME/Pics"
        // becomes "/home/me/Pics", while "$HOMES/Pics" stays as it is and fails the test for an
        // absolute path below.
        if (value.compare(0, kHome.size(), kHome) == 0 &&
            (value.size() == kHome.size() || value[kHome.size()] == '/')) {
            FolderPath home = Home(env, UserFolder::Pictures);
            if (!home.Found()) continue;
            value = home.path + value.substr(kHome.size());
        }
        if (!value.empty() && value.front() == '/') found = WithoutTrailingSlashes(value);
    }
    return found;
}

}  // namespace

Environment ProcessEnvironment() {
    // The value is copied at once, since a later change to the environment may overwrite what
    // getenv points to.
    return [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        return std::string(value);
    };
}

FolderPath FindFolder(UserFolder which, const Environment& env) {
    switch (which) {
        case UserFolder::Recordings: {
            FolderPath state = BaseFolder(env, "XDG_STATE_HOME", ".local/state", which);
            if (state.Found()) state.path = Join(state.path, "spaceduel/recordings");
            return state;
        }
        case UserFolder::Config: {
            FolderPath config = BaseFolder(env, "XDG_CONFIG_HOME", ".config", which);
            if (config.Found()) config.path = Join(config.path, "spaceduel");
            return config;
        }
        case UserFolder::Pictures: {
            if (std::optional<std::string> pictures = AbsoluteVariable(env, "XDG_PICTURES_DIR")) return {*pictures, ""};
            // A failure here is not returned yet: it comes from HOME, and the Home call below then
            // gives the error. A file that is absent or has no usable line leads to "Pictures"
            // under HOME in the same way.
            const FolderPath config = BaseFolder(env, "XDG_CONFIG_HOME", ".config", which);
            if (config.Found()) {
                if (std::optional<std::string> line = PicturesLine(Join(config.path, "user-dirs.dirs"), env)) {
                    return {*line, ""};
                }
            }
            FolderPath home = Home(env, which);
            if (home.Found()) home.path = Join(home.path, "Pictures");
            return home;
        }
    }
    return {"", "spaceduel: no such folder"};
}

FolderPath MakeFolder(UserFolder which, const Environment& env) {
    FolderPath folder = FindFolder(which, env);
    if (!folder.Found()) return folder;
    // 0777 leaves the rights of a new pictures folder to the umask; the other folders are made for
    // their owner alone.
    const std::string error = CreateFolders(folder.path, which == UserFolder::Pictures ? 0777 : 0700);
    if (!error.empty()) return {"", "spaceduel: no folder for " + std::string(Purpose(which)) + ": " + error};
    return folder;
}

std::string CreateFolders(const std::string& path, mode_t mode) {
    if (path.empty()) return "an empty folder name";
    // Each folder on the way down, then the folder itself; one already there
    // (or made by someone else meanwhile) is taken as it is.
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string part = path.substr(0, end);
        if (!part.empty() && part.back() != '/') {
            struct stat st {};
            if (::stat(part.c_str(), &st) != 0) {
                if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) {
                    return "cannot create folder '" + PrintableText(part) + "': " + std::strerror(errno);
                }
                // Asks again so that `st` describes what is there now, whoever made it. A link
                // that points nowhere makes mkdir report EEXIST and is caught here.
                if (::stat(part.c_str(), &st) != 0) {
                    return "cannot create folder '" + PrintableText(part) + "': " + std::strerror(errno);
                }
            }
            if (!S_ISDIR(st.st_mode)) return "'" + PrintableText(part) + "' is in the way and is not a folder";
        }
        if (end == std::string::npos) return "";
    }
}

}  // namespace spaceduel
