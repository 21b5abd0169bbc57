/*
 * Loads the player's settings from an INI file and writes the display part back without disturbing
 * the rest. Both ways start at ReadWhole, which tells a missing file from one that cannot be used:
 * a load answers either with defaults, while a save starts a missing file from kNewFile and
 * refuses the other. Loading leaves the parsing to INIReader, whose values then pass BoolValue or
 * WholeNumber, and ReadControls takes the same text for the keys. Saving goes line by line through
 * Rewrite, where Classify must split lines as inih does, or a saved file would read back
 * differently.
 */
#include "app/settings.h"

#include <INIReader.h>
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

// Starts as Failed, so an error path in ReadWhole has to set the reason alone; `text` counts as
// the file's content when the outcome is Read.
struct FileText {
    enum class Outcome { Read, Missing, Failed } outcome = Outcome::Failed;
    std::string text;
    std::string reason;  // for Failed: "cannot be read: ...", "is not a file", ...
};

// O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe; the S_ISREG
// test then turns such a path away before anything is read.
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
            // The limit is tested again while reading, because the file may grow after fstat. The
            // test comes before the append, so `text` never holds more than kMaxFileBytes.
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
    return file;
}

// The lambda takes unsigned char because tolower is undefined for negative values, which bytes
// above 127 can be as plain char.
std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// INIReader joins the values of a repeated name with a newline, so "scale = 1" and "scale = 2"
// arrive here as "1\n2". That case is told apart first, since quoting the joined value would not
// show the player what is wrong.
std::string Problem(const std::string& section, const std::string& name, const std::string& value,
                    const char* wanted) {
    const std::string setting = "[" + section + "] " + name;
    if (value.find('\n') != std::string::npos) return setting + " is given more than once";
    return setting + " " + PrintableQuote(value) + " is not " + wanted;
}

// Case does not matter. An unknown or empty word gives nullopt, which leaves the caller's default
// in place.
std::optional<bool> BoolValue(const std::string& text) {
    const std::string word = Lower(text);
    if (word == "true" || word == "yes" || word == "on" || word == "1") return true;
    if (word == "false" || word == "no" || word == "off" || word == "0") return false;
    return std::nullopt;
}

// The whole text must be the number: "4x" stops before the end and is refused, as are "", "+4" and
// a value too big for an int. Both bounds are allowed values.
std::optional<int> WholeNumber(const std::string& text, int least, int most) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || value < least || value > most) return std::nullopt;
    return value;
}

// The parts of a line as inih reads it, so the saved file means to the
// reader what the rewrite meant it to.
struct IniLine {
    enum class Kind { Comment, Continuation, Section, Key, Unreadable } kind = Kind::Comment;
    std::string name;      // a section's or a key's, in lower case as INIReader compares them
    std::string keptTail;  // a key line's inline comment, with the space before it
};

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The first of `chars` in `text` from `from`, stopping at an inline comment
// (a ';' after white space) as inih does; npos when neither comes.
size_t FindOrComment(std::string_view text, size_t from, std::string_view chars) {
    // White space before `from` does not count, so a ';' at the very start is no comment. Looking
    // for '=' in "scale ;x=2" gives npos, but in "scale;x=2" it finds the '=' at 7.
    bool afterSpace = false;
    for (size_t i = from; i < text.size(); ++i) {
        if (chars.find(text[i]) != std::string_view::npos) return i;
        if (afterSpace && text[i] == ';') return std::string_view::npos;
        afterSpace = IsSpace(text[i]);
    }
    return std::string_view::npos;
}

// `afterKey` says that a key has come since the last section line; an indented line then continues
// its value. Blank lines and comments are sorted out before that test, so an indented comment is
// not taken for part of a value. Both come back as Comment, which Rewrite copies as it stands.
IniLine Classify(std::string_view line, bool afterKey) {
    while (!line.empty() && IsSpace(line.back())) line.remove_suffix(1);
    size_t start = 0;
    while (start < line.size() && IsSpace(line[start])) ++start;
    IniLine parsed;
    if (start == line.size() || line[start] == ';' || line[start] == '#') return parsed;
    if (afterKey && start > 0) {
        parsed.kind = IniLine::Kind::Continuation;
        return parsed;
    }
    if (line[start] == '[') {
        const size_t end = FindOrComment(line, start + 1, "]");
        if (end == std::string_view::npos || line[end] != ']') {
            parsed.kind = IniLine::Kind::Unreadable;
            return parsed;
        }
        parsed.kind = IniLine::Kind::Section;
        parsed.name = Lower(line.substr(start + 1, end - start - 1));
        return parsed;
    }
    const size_t delimiter = FindOrComment(line, start, "=:");
    if (delimiter == std::string_view::npos) {
        parsed.kind = IniLine::Kind::Unreadable;
        return parsed;
    }
    std::string_view name = line.substr(start, delimiter - start);
    while (!name.empty() && IsSpace(name.back())) name.remove_suffix(1);
    parsed.kind = IniLine::Kind::Key;
    parsed.name = Lower(name);
    // A comment needs white space before its ';' and that space must lie after the delimiter, so
    // the earliest place is delimiter + 2. In "scale = 2 ; big" the delimiter is at 6 and the ';'
    // at 10, and the tail kept is " ; big", ready to follow a new value.
    for (size_t i = delimiter + 2; i < line.size(); ++i) {
        if (line[i] == ';' && IsSpace(line[i - 1])) {
            parsed.keptTail = std::string(line.substr(i - 1));
            break;
        }
    }
    return parsed;
}

// A newline at the end adds no empty line: "a\nb" and "a\nb\n" both give two lines. Rewrite ends
// each line with a newline again, so a file without a last newline gains one.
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

// `old` with the [display] keys set to `settings`: the first line of each
// key keeps its place (and its inline comment) with the new value, later
// lines of the same key go, and a key not there yet joins the first
// [display] section, or a new one at the end. Everything else stays.
std::string Rewrite(const std::string& old, const Settings& settings) {
    // `written` is set at the first line of the key; it makes later lines of that key go and tells
    // at the end which keys are still to be added.
    struct Key {
        const char* name;
        std::string value;
        bool written = false;
    };
    Key keys[] = {{"fullscreen", settings.display.fullscreen ? "true" : "false"},
                  {"scale", std::to_string(settings.display.scale)}};

    std::vector<std::string> out;
    std::string section;
    bool afterKey = false;
    bool droppingContinuation = false;
    bool inFirstDisplay = false;
    bool displaySeen = false;
    size_t insertAt = 0;
    std::vector<std::string> lines = SplitLines(old);
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view text = lines[i];
        // A UTF-8 byte order mark would hide a '[' or ';' at the start of the file. It is skipped
        // for the parsing alone; the line itself is pushed from lines[i] with the mark still on
        // it.
        if (i == 0 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
        const IniLine line = Classify(text, afterKey);
        switch (line.kind) {
            case IniLine::Kind::Comment:
            case IniLine::Kind::Unreadable: out.push_back(lines[i]); break;
            case IniLine::Kind::Continuation:
                // These lines belong to a value that was replaced or dropped. Kept, they would be
                // read as more of whichever key now stands above them.
                if (droppingContinuation) break;
                out.push_back(lines[i]);
                // `insertAt` follows the last key or continuation line in the first [display]
                // section, not the comments or blank lines after it. New keys thus join the other
                // keys, above the gap before the next section, and never split a value from its
                // continuation.
                if (inFirstDisplay) insertAt = out.size();
                break;
            case IniLine::Kind::Section:
                section = line.name;
                afterKey = false;
                droppingContinuation = false;
                // A second [display] section is still searched for our keys, but missing ones go
                // to the first.
                inFirstDisplay = section == "display" && !displaySeen;
                out.push_back(lines[i]);
                if (inFirstDisplay) {
                    displaySeen = true;
                    insertAt = out.size();
                }
                break;
            case IniLine::Kind::Key: {
                afterKey = true;
                droppingContinuation = false;
                Key* ours = nullptr;
                for (Key& key : keys) {
                    // Classify has lowered both names, so "[Display]" and "Scale" match too; the
                    // new line is written with the lower-case name.
                    if (section == "display" && line.name == key.name) ours = &key;
                }
                if (!ours) {
                    out.push_back(lines[i]);
                } else {
                    // The old value may go on over indented lines; the new one does not.
                    droppingContinuation = true;
                    // A repeat is left out even when its value is the same, because the reader
                    // would join the two and LoadSettings would refuse the result. The flag set
                    // just above drops its continuation lines as well.
                    if (ours->written) break;
                    ours->written = true;
                    out.push_back(std::string(ours->name) + " = " + ours->value + line.keptTail);
                }
                if (inFirstDisplay) insertAt = out.size();
                break;
            }
        }
    }
    std::vector<std::string> missing;
    for (const Key& key : keys) {
        if (!key.written) missing.push_back(std::string(key.name) + " = " + key.value);
    }
    // Without a [display] section neither key can have been written, so both go under a new
    // heading, after a blank line unless the text is empty or already ends with one.
    if (!displaySeen && !missing.empty()) {
        if (!out.empty() && !out.back().empty()) out.push_back("");
        out.push_back("[display]");
        insertAt = out.size();
    }
    // With nothing missing this inserts an empty range, so the starting value of `insertAt` does
    // no harm. Otherwise the keys go in as listed above: after kNewFile's heading, fullscreen
    // comes first and then scale.
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(insertAt), missing.begin(), missing.end());
    std::string text;
    for (const std::string& line : out) text += line + "\n";
    return text;
}

// "a/settings.ini" gives "a", a bare "settings.ini" gives the current folder ".", and
// "/settings.ini" gives "/" where cutting at the slash would leave nothing.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// On failure the error passes through and the path gets no file name, so the caller has to ask
// Found() before using it.
FolderPath SettingsFilePath(const Environment& env) {
    FolderPath folder = FindFolder(UserFolder::Config, env);
    if (folder.Found()) folder.path += std::string("/") + kFileName;
    return folder;
}

// Starts from the defaults and overwrites a setting once its value has passed the checks, so
// returning early is enough to give the defaults. Problems in the display and sound settings are
// gathered into one warning, those of the controls stay one line each.
LoadedSettings LoadSettings(const std::string& path) {
    LoadedSettings loaded;
    const std::string about = "spaceduel: settings file '" + PrintableText(path) + "' ";
    const FileText file = ReadWhole(path);
    if (file.outcome == FileText::Outcome::Missing) return loaded;
    if (file.outcome == FileText::Outcome::Failed) {
        loaded.warning = about + file.reason + "; using the defaults";
        return loaded;
    }
    // inih would read a NUL as the end of the file and quietly drop the rest.
    const size_t nul = file.text.find('\0');
    if (nul != std::string::npos) {
        const auto line = 1 + std::count(file.text.begin(), file.text.begin() + static_cast<std::ptrdiff_t>(nul), '\n');
        loaded.warning =
            about + "line " + std::to_string(line) + ": a NUL byte, so this is no text; using the defaults";
        return loaded;
    }

    const INIReader reader(file.text.data(), file.text.size());
    std::vector<std::string> problems;
    // ParseError gives the number of the first line that could not be read. The values inih did
    // read are still there, so the checks below go on.
    if (reader.ParseError() > 0) {
        problems.push_back("line " + std::to_string(reader.ParseError()) +
                           ": neither a [section], a comment nor name = value");
    }
    DisplaySettings& display = loaded.settings.display;
    // Asking HasValue first tells a setting that is absent, which is fine, from one given with an
    // empty value, which BoolValue refuses.
    if (reader.HasValue("display", "fullscreen")) {
        const std::string value = reader.Get("display", "fullscreen", "");
        if (const std::optional<bool> fullscreen = BoolValue(value)) {
            display.fullscreen = *fullscreen;
        } else {
            problems.push_back(Problem("display", "fullscreen", value, "true or false"));
        }
    }
    if (reader.HasValue("display", "scale")) {
        const std::string value = reader.Get("display", "scale", "");
        if (const std::optional<int> scale = WholeNumber(value, 0, kMaxScale)) {
            display.scale = *scale;
        } else {
            problems.push_back(Problem("display", "scale", value, "a whole number from 0 to 8"));
        }
    }
    if (reader.HasValue("sound", "volume")) {
        const std::string value = reader.Get("sound", "volume", "");
        if (const std::optional<int> volume = WholeNumber(value, 0, kMaxVolume)) {
            loaded.settings.sound.volume = *volume;
        } else {
            problems.push_back(Problem("sound", "volume", value, "a whole number from 0 to 100"));
        }
    }
    // This gets the text itself, not the reader's values, and runs even when problems were found
    // above, so a bad scale does not cost the players their keys.
    LoadedControls controls = ReadControls(file.text);
    loaded.settings.controls = controls.controls;
    for (const std::string& problem : controls.problems) loaded.keyWarnings.push_back(about + problem);
    if (!problems.empty()) {
        std::string list;
        for (const std::string& problem : problems) list += (list.empty() ? "" : ", ") + problem;
        loaded.warning = about + list + "; the game uses its defaults instead";
    }
    return loaded;
}

// Reads the file again rather than relying on what was loaded, so lines the player changed during
// the run are kept. The text is complete before the folder or the file is touched. Of `settings`,
// Rewrite uses the display part alone.
std::string SaveSettings(const std::string& path, const Settings& settings) {
    const std::string notSaved = "spaceduel: settings not saved: ";
    const FileText old = ReadWhole(path);
    // What cannot be read cannot be kept, so it is not written over either.
    if (old.outcome == FileText::Outcome::Failed) {
        return notSaved + "settings file '" + PrintableText(path) + "' " + old.reason;
    }
    const std::string text = Rewrite(old.outcome == FileText::Outcome::Read ? old.text : kNewFile, settings);
    const std::string folderError = CreateFolders(FolderOf(path), 0700);
    if (!folderError.empty()) return notSaved + folderError;
    const std::string writeError = ReplaceFile(path, [&](std::FILE* file) -> std::string {
        // A short write gives a non-empty text, which is how this callback reports failure.
        if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) return std::strerror(errno);
        return "";
    });
    return writeError.empty() ? "" : notSaved + writeError;
}

}  // namespace spaceduel
