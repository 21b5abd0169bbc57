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
#include <set>
#include <string_view>
#include <vector>

#include "app/ini_text.h"
#include "core/nearest_name.h"
#include "core/printable_text.h"
#include "platform/net/host_port.h"
#include "platform/net/web_socket_address.h"
#include "platform/replace_file.h"

namespace spaceduel {

namespace {

constexpr const char* kFileName = "settings.ini";
constexpr size_t kMaxFileBytes = 1 << 20;  // far more than any settings file; past it, not one
constexpr size_t kMostWarnings = 20;       // problems listed one by one; the rest are counted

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

// The lambda takes unsigned char because tolower is undefined for negative values, which bytes
// above 127 can be as plain char.
std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// The settings the game reads outside the players' keys, each written here
// once.
struct SettingName {
    const char* section;
    const char* name;
};
constexpr SettingName kFullscreen{"display", "fullscreen"};
constexpr SettingName kScale{"display", "scale"};
constexpr SettingName kReducedFlashing{"display", "reduced_flashing"};
constexpr SettingName kVolume{"sound", "volume"};
constexpr SettingName kMenuMode{"menu", "mode"};
constexpr SettingName kMenuLevel{"menu", "level"};
constexpr SettingName kMenuSeat{"menu", "computer_seat"};
constexpr SettingName kMenuJoin{"menu", "join"};
constexpr SettingName kRoomServer{"network", "server"};
constexpr SettingName kRoomWebSocket{"network", "web_socket"};
constexpr SettingName kRoomWebSocketCa{"network", "web_socket_ca"};
constexpr SettingName kSettings[] = {kFullscreen, kScale,     kReducedFlashing, kVolume,    kMenuMode,
                                     kMenuLevel,  kMenuSeat,  kMenuJoin,        kRoomServer, kRoomWebSocket,
                                     kRoomWebSocketCa};

std::string Problem(const SettingName& setting, const std::string& value, const char* wanted) {
    const std::string named = std::string("[") + setting.section + "] " + setting.name;
    if (value.find('\n') != std::string::npos) return named + " is given more than once";
    return named + " " + PrintableQuote(value) + " is not " + wanted;
}

// The 1-based line a setting is first given on.
int FirstLineOf(const IniText& ini, const SettingName& setting) {
    for (const SettingEntry& e : ini.entries) {
        if (e.section == setting.section && Lower(e.name) == setting.name) return static_cast<int>(e.line) + 1;
    }
    return 0;
}

// One line for each section the game has none of (with the nearest one it
// has, when one is near), and for each name it does not read in a section
// of its own or before any section; the players' keys' sections name
// actions, which ReadControls looks at.
std::vector<std::pair<int, std::string>> UnknownNames(const IniText& ini) {
    std::vector<std::string> sections(ControlSections().begin(), ControlSections().end());
    for (const SettingName& setting : kSettings)
        if (std::find(sections.begin(), sections.end(), setting.section) == sections.end())
            sections.push_back(setting.section);
    auto meant = [](const std::optional<std::string>& name, const char* before, const char* after) {
        return name ? std::string(" (did you mean ") + before + *name + after + "?)" : std::string();
    };
    std::vector<std::pair<int, std::string>> lines;
    for (const auto& [line, section] : ini.heads) {
        if (std::find(sections.begin(), sections.end(), section) != sections.end()) continue;
        lines.emplace_back(line, "line " + std::to_string(line) + ": the game has no section [" +
                                     PrintableText(section) + "]" + meant(NearestName(section, sections), "[", "]") +
                                     "; its lines are skipped");
    }
    std::set<std::pair<std::string, std::string>> told;  // section, name in lower case
    for (const SettingEntry& e : ini.entries) {
        const bool ours = std::find(sections.begin(), sections.end(), e.section) != sections.end();
        const bool controls =
            std::find(ControlSections().begin(), ControlSections().end(), e.section) != ControlSections().end();
        if ((!ours && !e.section.empty()) || controls) continue;
        const std::pair<std::string, std::string> key{e.section, Lower(e.name)};
        if (!told.insert(key).second) continue;
        const int line = static_cast<int>(e.line) + 1;
        const std::string where = "line " + std::to_string(line) + ": ";
        if (e.section.empty()) {
            std::string home;
            for (const SettingName& setting : kSettings)
                if (key.second == setting.name) home = std::string(" (it belongs in [") + setting.section + "])";
            lines.emplace_back(
                line, where + PrintableQuote(e.name) + " stands before any [section]" + home + "; the line is skipped");
            continue;
        }
        std::vector<std::string> names;
        for (const SettingName& setting : kSettings)
            if (e.section == setting.section) names.push_back(setting.name);
        if (std::find(names.begin(), names.end(), key.second) != names.end()) continue;
        lines.emplace_back(line, where + "[" + e.section + "] has no setting " + PrintableQuote(e.name) +
                                     meant(NearestName(e.name, names), "", "") + "; the line is skipped");
    }
    return lines;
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

// A line the save writes: `name = value` in `section`. An empty value takes
// the line away; a line that is not there yet is added only when `add`.
struct Line {
    std::string section;
    std::string name;
    std::string value;
    bool add = true;
    bool written = false;
};

// Every binding of one kind, as lines of its sections: an action on its
// default key is written only over a line that names another.
void BindingLines(const ActionKeys& keys, const ActionKeys& defaults, const char* kind, std::string (*name)(int),
                  std::vector<Line>& lines) {
    for (size_t p = 0; p < kPlayerCount; ++p) {
        for (size_t a = 0; a < kPlayerActionCount; ++a) {
            const int key = keys[p][a];
            lines.push_back({std::string(kind) + ".player" + std::to_string(p + 1), ActionName(static_cast<Action>(a)),
                             key == kNoButton ? "" : name(key), key != defaults[p][a]});
        }
    }
}

std::string PadButtonText(int button) { return PadButtonName(static_cast<PadButton>(button)); }

std::vector<Line> LinesOf(const SettingsChange& change) {
    std::vector<Line> lines;
    auto set = [&lines](const char* section, const char* name, std::string value) {
        lines.push_back({section, name, std::move(value)});
    };
    if (change.fullscreen) set("display", "fullscreen", *change.fullscreen ? "true" : "false");
    if (change.scale) set("display", "scale", std::to_string(*change.scale));
    if (change.reducedFlashing) set("display", "reduced_flashing", *change.reducedFlashing ? "true" : "false");
    if (change.volume) set("sound", "volume", std::to_string(*change.volume));
    if (change.menu) {
        if (change.menu->mode != MenuMode::Quit) set("menu", "mode", MenuModeName(change.menu->mode));
        set("menu", "level", kMenuLevels[std::clamp(change.menu->level, 0, kMenuLevelCount - 1)]);
        set("menu", "computer_seat", change.menu->computerSeat == 1 ? "1" : "2");
        // An address is a word of letters, digits and punctuation: nothing
        // in it can start a comment or another line. The duel's code after
        // it is one duel's secret, never kept.
        std::string address;
        const std::string& joined = change.menu->joinAddress;
        for (const char c : std::string_view(joined).substr(0, joined.find('/'))) {
            if (std::isgraph(static_cast<unsigned char>(c)) && c != ';' && c != '#') address.push_back(c);
        }
        lines.push_back({"menu", "join", address, !address.empty()});
    }
    if (change.controls) {
        BindingLines(change.controls->keys, DefaultKeys(), "keys", KeyName, lines);
        BindingLines(change.controls->padButtons, DefaultPadButtons(), "pad", PadButtonText, lines);
    }
    return lines;
}

// `old` with the lines of `change` set: the first line of each name keeps
// its place (and its inline comment) with the new value, later lines of
// the same name go, and a name not there yet joins the first section of
// its own, or a new one at the end. Everything else stays.
std::string Rewrite(const std::string& old, const SettingsChange& change) {
    std::vector<Line> keys = LinesOf(change);

    // What each line is, as the settings' reader reads the whole text: the
    // entries on it, or a section's head.
    const IniText ini = ReadIni(old);
    std::vector<std::string> lines = SplitLines(old);
    std::vector<std::vector<const SettingEntry*>> entriesOf(lines.size());
    for (const SettingEntry& e : ini.entries) {
        if (e.line < lines.size()) entriesOf[e.line].push_back(&e);
    }
    std::vector<std::string> out;
    std::string section;       // the section the line is in
    bool firstOfName = false;  // the first section of its name
    std::vector<std::string> seen;
    std::vector<std::pair<std::string, size_t>> insertAt;  // each section's first: after its last line
    auto markEnd = [&] {
        if (firstOfName) insertAt.back().second = out.size();
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        if (entriesOf[i].empty()) {
            out.push_back(lines[i]);
            const std::optional<std::string> head = IniSectionHead(lines[i], i == 0);
            if (!head) continue;  // a comment, a blank or an unreadable line
            section = *head;
            firstOfName = std::find(seen.begin(), seen.end(), section) == seen.end();
            if (firstOfName) {
                seen.push_back(section);
                insertAt.push_back({section, out.size()});
            }
            continue;
        }
        // A name, or a value continued: a line of one of ours (continued or
        // given again) gives way to the new value, written once where the
        // name first stood.
        const SettingEntry& entry = *entriesOf[i].front();
        Line* ours = nullptr;
        for (Line& key : keys) {
            if (entry.section == key.section && Lower(entry.name) == key.name) ours = &key;
        }
        if (!ours) {
            out.push_back(lines[i]);
        } else if (!ours->written) {
            ours->written = true;
            if (!ours->value.empty()) out.push_back(ours->name + " = " + ours->value + InlineComment(lines[i]));
        }
        markEnd();
    }
    // What is missing joins its section, the last sections first so that
    // the places of the earlier ones stand.
    for (auto at = insertAt.rbegin(); at != insertAt.rend(); ++at) {
        std::vector<std::string> missing;
        for (Line& key : keys) {
            if (key.section != at->first || key.written) continue;
            key.written = true;
            if (key.add && !key.value.empty()) missing.push_back(key.name + " = " + key.value);
        }
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(at->second), missing.begin(), missing.end());
    }
    // Sections not there yet, at the end, in the order the lines came.
    std::vector<std::string> added;
    for (const Line& first : keys) {
        if (first.written || !first.add || first.value.empty()) continue;
        if (std::find(added.begin(), added.end(), first.section) != added.end()) continue;
        added.push_back(first.section);
        if (!out.empty() && !out.back().empty()) out.push_back("");
        out.push_back("[" + first.section + "]");
        for (const Line& key : keys) {
            if (key.section == first.section && !key.written && key.add && !key.value.empty())
                out.push_back(key.name + " = " + key.value);
        }
    }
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

LoadedSettings LoadSettings(const std::string& path) {
    LoadedSettings loaded;
    const std::string about = "spaceduel: settings file '" + PrintableText(path) + "' ";
    const FileText file = ReadWhole(path);
    if (file.outcome == FileText::Outcome::Missing) return loaded;
    if (file.outcome == FileText::Outcome::Failed) {
        loaded.warnings.push_back(about + file.reason + "; using the defaults");
        return loaded;
    }
    const IniText ini = ReadIni(file.text);
    std::vector<std::pair<int, std::string>> problems = UnknownNames(ini);  // its line, what is wrong there
    for (const IniText::Unreadable& line : ini.unreadable) {
        problems.emplace_back(line.number, "line " + std::to_string(line.number) +
                                               (line.tooLong ? " is too long to be read"
                                                             : ": neither a [section], a comment nor name = value") +
                                               "; the line is skipped");
    }
    // A setting that cannot be read keeps its default; the others stand.
    auto read = [&](const SettingName& setting, const char* wanted, auto parse, auto& into) {
        const std::optional<std::string> value = ini.Find(setting.section, setting.name);
        if (!value) return;
        if (const auto parsed = parse(*value)) {
            into = *parsed;
            return;
        }
        const int line = FirstLineOf(ini, setting);
        problems.emplace_back(line, "line " + std::to_string(line) + ": " + Problem(setting, *value, wanted) +
                                        "; the game uses its default");
    };
    DisplaySettings& display = loaded.settings.display;
    const auto scale = [](const std::string& v) { return WholeNumber(v, 0, kMaxScale); };
    const auto volume = [](const std::string& v) { return WholeNumber(v, 0, kMaxVolume); };
    read(kFullscreen, "true or false", BoolValue, display.fullscreen);
    read(kScale, "a whole number from 0 to 8", scale, display.scale);
    read(kVolume, "a whole number from 0 to 100", volume, loaded.settings.sound.volume);
    read(kReducedFlashing, "true or false", BoolValue, display.reducedFlashing);
    MenuChoices& menu = loaded.settings.menu;
    const auto mode = [](const std::string& v) { return MenuModeNamed(v); };
    const auto level = [](const std::string& v) { return MenuLevelNamed(v); };
    const auto seat = [](const std::string& v) { return WholeNumber(v, 1, 2); };
    const auto address = [](const std::string& v) {
        return v.find('\n') == std::string::npos ? std::optional<std::string>(v) : std::nullopt;
    };
    read(kMenuMode, "two_players, computer, host, join or watch", mode, menu.mode);
    read(kMenuLevel, "easy, normal or hard", level, menu.level);
    read(kMenuSeat, "1 or 2", seat, menu.computerSeat);
    read(kMenuJoin, "one address", address, menu.joinAddress);
    const auto server = [](const std::string& v) -> std::optional<std::string> {
        std::string why;
        if (v.empty() || ParseHostPort(v, 1, why)) return v;
        return std::nullopt;
    };
    read(kRoomServer, "a room server's HOST or HOST:PORT", server, loaded.settings.network.server);
    const auto webSocket = [](const std::string& v) -> std::optional<std::string> {
        std::string why;
        if (v.empty() || ParseWebSocketAddress(v, why)) return v;
        return std::nullopt;
    };
    read(kRoomWebSocket, "a WebSocket address, ws://HOST[:PORT]/PATH or wss://HOST[:PORT]/PATH", webSocket,
         loaded.settings.network.webSocket);
    read(kRoomWebSocketCa, "one file's name", address, loaded.settings.network.webSocketCa);
    // In the order of the file, then the keys'.
    std::stable_sort(problems.begin(), problems.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    LoadedControls controls = ReadControls(ini.entries);
    loaded.settings.controls = controls.controls;
    for (std::string& problem : controls.problems) problems.emplace_back(0, std::move(problem));
    // A file that is no settings file at all is not listed line by line.
    const size_t listed = std::min(problems.size(), kMostWarnings);
    for (size_t i = 0; i < listed; ++i) loaded.warnings.push_back(about + problems[i].second);
    if (problems.size() > listed)
        loaded.warnings.push_back(about + "has " + std::to_string(problems.size() - listed) +
                                  " more problems, not listed one by one");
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
