#include "app/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "app/ini_text.h"
#include "core/printable_text.h"
#include "platform/replace_file.h"

namespace spaceduel {

namespace {

constexpr const char* kFileName = "settings.ini";
constexpr size_t kMaxFileBytes = 1 << 20;  // far more than any settings file; past it, not one

// What a new file starts with: the settings explained, then the keys.
constexpr const char* kNewFile =
    "; spaceduel's settings, kept between runs.\n"
    ";   fullscreen  true or false; F11 or Alt+Enter in the game switches it\n"
    ";   scale       the window at 1 to 8 times 640 x 480, or 0 for the largest that fits\n"
    "; Also read, if you add them: [sound] volume = 0 to 100, and your own keys and\n"
    "; pad buttons in [keys.player1], [keys.player2], [pad.player1], [pad.player2]\n"
    "; (the README names the actions, keys and buttons).\n"
    "[display]\n";

struct FileText {
    enum class Outcome { Read, Missing, Failed } outcome = Outcome::Failed;
    std::string text;
    std::string reason;  // for Failed: "cannot be read: ...", "is not a file", ...
};

FileText ReadWhole(const std::string& path) {
    FileText file;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // Under a file where a folder should be, no settings file can be
        // either; saving names what is in the way.
        if (errno == ENOENT || errno == ENOTDIR) {
            file.outcome = FileText::Outcome::Missing;
        } else {
            file.reason = std::string("cannot be read: ") + std::strerror(errno);
        }
        return file;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        file.reason = std::string("cannot be read: ") + std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        file.reason = "is not a file";
    } else if (static_cast<size_t>(st.st_size) > kMaxFileBytes) {
        file.reason = "is larger than 1 MiB, which no settings file is";
    } else {
        file.outcome = FileText::Outcome::Read;
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got == 0) break;
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 || file.text.size() + static_cast<size_t>(got) > kMaxFileBytes) {
                file.outcome = FileText::Outcome::Failed;
                file.reason = got < 0 ? std::string("cannot be read: ") + std::strerror(errno)
                                      : "is larger than 1 MiB, which no settings file is";
                break;
            }
            file.text.append(buffer, static_cast<size_t>(got));
        }
    }
    ::close(fd);
    // The reader would take a NUL for the end of the file and quietly drop the rest.
    const size_t nul = file.text.find('\0');
    if (file.outcome == FileText::Outcome::Read && nul != std::string::npos) {
        const auto line = 1 + std::count(file.text.begin(), file.text.begin() + static_cast<std::ptrdiff_t>(nul), '\n');
        file.outcome = FileText::Outcome::Failed;
        file.reason = "line " + std::to_string(line) + ": a NUL byte, so this is no text";
    }
    return file;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string Problem(const std::string& section, const std::string& name, const std::string& value,
                    const char* wanted) {
    const std::string setting = "[" + section + "] " + name;
    if (value.find('\n') != std::string::npos) return setting + " is given more than once";
    return setting + " " + PrintableQuote(value) + " is not " + wanted;
}

std::optional<bool> BoolValue(const std::string& text) {
    const std::string word = Lower(text);
    if (word == "true" || word == "yes" || word == "on" || word == "1") return true;
    if (word == "false" || word == "no" || word == "off" || word == "0") return false;
    return std::nullopt;
}

std::optional<int> WholeNumber(const std::string& text, int least, int most) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || value < least || value > most) return std::nullopt;
    return value;
}

// A key line's inline comment (a ';' after white space, past the "= " that
// a value may begin with), with the space before it; empty when none.
std::string InlineComment(std::string_view line) {
    const size_t delimiter = line.find_first_of("=:");
    if (delimiter == std::string_view::npos) return {};
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
    for (size_t i = delimiter + 2; i < line.size(); ++i) {
        if (line[i] == ';' && std::isspace(static_cast<unsigned char>(line[i - 1])))
            return std::string(line.substr(i - 1));
    }
    return {};
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// `old` with the [display] keys of `change` set: the first line of each
// key keeps its place (and its inline comment) with the new value, later
// lines of the same key go, and a key not there yet joins the first
// [display] section, or a new one at the end. Everything else stays.
std::string Rewrite(const std::string& old, const SettingsChange& change) {
    struct Key {
        const char* name;
        std::string value;
        bool written = false;
    };
    std::vector<Key> keys;
    if (change.fullscreen) keys.push_back({"fullscreen", *change.fullscreen ? "true" : "false"});
    if (change.scale) keys.push_back({"scale", std::to_string(*change.scale)});

    // What each line is, as the settings' reader reads the whole text: the
    // entries on it, or a section's head.
    const IniText ini = ReadIni(old);
    std::vector<std::string> lines = SplitLines(old);
    std::vector<std::vector<const IniEntry*>> entriesOf(lines.size());
    for (const IniEntry& e : ini.entries) {
        if (e.line < lines.size()) entriesOf[e.line].push_back(&e);
    }
    std::vector<std::string> out;
    bool inFirstDisplay = false;
    bool displaySeen = false;
    size_t insertAt = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (entriesOf[i].empty()) {
            out.push_back(lines[i]);
            const std::optional<std::string> head = IniSectionHead(lines[i], i == 0);
            if (!head) continue;  // a comment, a blank or an unreadable line
            inFirstDisplay = *head == "display" && !displaySeen;
            if (inFirstDisplay) {
                displaySeen = true;
                insertAt = out.size();
            }
            continue;
        }
        // A key, or a value continued: a line of one of ours (continued or
        // given again) gives way to the new value, written once where the
        // key first stood.
        const IniEntry& entry = *entriesOf[i].front();
        Key* ours = nullptr;
        for (Key& key : keys) {
            if (entry.section == "display" && Lower(entry.name) == key.name) ours = &key;
        }
        if (!ours) {
            out.push_back(lines[i]);
        } else if (!ours->written) {
            ours->written = true;
            out.push_back(std::string(ours->name) + " = " + ours->value + InlineComment(lines[i]));
        }
        if (inFirstDisplay) insertAt = out.size();
    }
    std::vector<std::string> missing;
    for (const Key& key : keys) {
        if (!key.written) missing.push_back(std::string(key.name) + " = " + key.value);
    }
    if (!displaySeen && !missing.empty()) {
        if (!out.empty() && !out.back().empty()) out.push_back("");
        out.push_back("[display]");
        insertAt = out.size();
    }
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(insertAt), missing.begin(), missing.end());
    std::string text;
    for (const std::string& line : out) text += line + "\n";
    return text;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

FolderPath SettingsFilePath(const Environment& env) {
    FolderPath folder = FindFolder(UserFolder::Config, env);
    if (folder.Found()) folder.path += std::string("/") + kFileName;
    return folder;
}

LoadedSettings LoadSettings(const std::string& path) {
    LoadedSettings loaded;
    const std::string about = "spaceduel: settings file '" + PrintableText(path) + "' ";
    const FileText file = ReadWhole(path);
    if (file.outcome == FileText::Outcome::Missing) return loaded;
    if (file.outcome == FileText::Outcome::Failed) {
        loaded.warning = about + file.reason + "; using the defaults";
        return loaded;
    }
    const IniText ini = ReadIni(file.text);
    std::vector<std::string> problems;
    if (ini.firstUnreadable > 0) {
        problems.push_back("line " + std::to_string(ini.firstUnreadable) +
                           ": neither a [section], a comment nor name = value");
    }
    DisplaySettings& display = loaded.settings.display;
    if (const std::optional<std::string> value = ini.Find("display", "fullscreen")) {
        if (const std::optional<bool> fullscreen = BoolValue(*value)) {
            display.fullscreen = *fullscreen;
        } else {
            problems.push_back(Problem("display", "fullscreen", *value, "true or false"));
        }
    }
    if (const std::optional<std::string> value = ini.Find("display", "scale")) {
        if (const std::optional<int> scale = WholeNumber(*value, 0, kMaxScale)) {
            display.scale = *scale;
        } else {
            problems.push_back(Problem("display", "scale", *value, "a whole number from 0 to 8"));
        }
    }
    if (const std::optional<std::string> value = ini.Find("sound", "volume")) {
        if (const std::optional<int> volume = WholeNumber(*value, 0, kMaxVolume)) {
            loaded.settings.sound.volume = *volume;
        } else {
            problems.push_back(Problem("sound", "volume", *value, "a whole number from 0 to 100"));
        }
    }
    LoadedControls controls = ReadControls(ini);
    loaded.settings.controls = controls.controls;
    for (const std::string& problem : controls.problems) loaded.keyWarnings.push_back(about + problem);
    if (!problems.empty()) {
        std::string list;
        for (const std::string& problem : problems) list += (list.empty() ? "" : ", ") + problem;
        loaded.warning = about + list + "; the game uses its defaults instead";
    }
    return loaded;
}

std::string SaveSettings(const std::string& path, const SettingsChange& change) {
    const std::string notSaved = "spaceduel: settings not saved: ";
    const FileText old = ReadWhole(path);
    // What cannot be read cannot be kept, so it is not written over either.
    if (old.outcome == FileText::Outcome::Failed) {
        return notSaved + "settings file '" + PrintableText(path) + "' " + old.reason;
    }
    const std::string text = Rewrite(old.outcome == FileText::Outcome::Read ? old.text : kNewFile, change);
    const std::string folderError = CreateFolders(FolderOf(path), 0700);
    if (!folderError.empty()) return notSaved + folderError;
    const std::string writeError = ReplaceFile(path, [&](std::FILE* file) -> std::string {
        if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) return std::strerror(errno);
        return "";
    });
    return writeError.empty() ? "" : notSaved + writeError;
}

}  // namespace spaceduel
