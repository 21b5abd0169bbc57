#include "app/ini_text.h"

#include <ini.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>
#include <vector>

namespace spaceduel {

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The text handed to inih a line at a time, in the pieces its own string
// reader would cut (a line longer than inih's buffer is several), so the
// reading is inih's and each entry knows its line.
struct Feed {
    const std::string& text;
    size_t at = 0;
    size_t line = 0;      // the line of the piece being read
    size_t nextLine = 0;  // the line of the piece after it
    IniText* read;
    std::vector<size_t> cut;  // lines longer than inih's buffer, in order
};

char* NextPiece(char* into, int room, void* stream) {
    Feed& feed = *static_cast<Feed*>(stream);
    if (feed.at == feed.text.size() || room < 2) return nullptr;
    feed.line = feed.nextLine;
    char* out = into;
    while (room > 1 && feed.at < feed.text.size()) {
        const char c = feed.text[feed.at++];
        *out++ = c;
        if (c == '\n') {
            ++feed.nextLine;
            break;
        }
        --room;
    }
    if (out > into && out[-1] != '\n' && feed.at < feed.text.size() && feed.text[feed.at] != '\n' &&
        (feed.cut.empty() || feed.cut.back() != feed.line))
        feed.cut.push_back(feed.line);
    *out = '\0';
    return into;
}

int Collect(void* user, const char* section, const char* name, const char* value) {
    Feed& feed = *static_cast<Feed*>(user);
    feed.read->entries.push_back({Lower(section), name, value != nullptr ? value : "", feed.line});
    return 1;  // a bad value is the settings' business, not the reader's
}

// The section the probe key of IniSectionHead is read in.
int SectionOfProbe(void* user, const char* section, const char* name, const char*) {
    if (std::string(name) == "\x01probe") *static_cast<std::optional<std::string>*>(user) = Lower(section);
    return 1;
}

}  // namespace

std::optional<std::string> IniText::Find(const std::string& section, const std::string& name) const {
    const std::string wantedSection = Lower(section), wantedName = Lower(name);
    std::optional<std::string> found;
    for (const SettingEntry& e : entries) {
        if (e.section != wantedSection || Lower(e.name) != wantedName) continue;
        if (!found) found.emplace();
        if (!found->empty()) *found += '\n';
        *found += e.value;
    }
    return found;
}

IniText ReadIni(const std::string& text) {
    IniText read;
    Feed feed{text, 0, 0, 0, &read, {}};
    ini_parse_stream(NextPiece, &feed, Collect, &feed);
    // A line inih had to cut in pieces is not read at all: a piece of it
    // would be read as something the player never wrote.
    std::erase_if(read.entries,
                  [&feed](const SettingEntry& e) { return std::binary_search(feed.cut.begin(), feed.cut.end(), e.line); });
    // inih names only the first line it could not read: all of them are the
    // lines that gave it nothing and are none of the lines it passes over.
    std::vector<bool> given(feed.nextLine + 1, false);
    for (const SettingEntry& e : read.entries)
        if (e.line < given.size()) given[e.line] = true;
    size_t start = 0;
    for (size_t line = 0; start < text.size(); ++line) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string whole = text.substr(start, end - start);
        start = end + 1;
        if (line < given.size() && given[line]) continue;
        if (std::binary_search(feed.cut.begin(), feed.cut.end(), line)) {
            read.unreadable.push_back({static_cast<int>(line) + 1, true});
            continue;
        }
        size_t first = line == 0 && whole.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
        while (first < whole.size() && std::isspace(static_cast<unsigned char>(whole[first]))) ++first;
        if (first == whole.size() || whole[first] == ';' || whole[first] == '#') continue;
        if (std::optional<std::string> head = IniSectionHead(whole, line == 0)) {
            read.heads.emplace_back(static_cast<int>(line) + 1, std::move(*head));
            continue;
        }
        read.unreadable.push_back({static_cast<int>(line) + 1, false});
    }
    return read;
}

std::optional<std::string> IniSectionHead(const std::string& line, bool firstLine) {
    size_t start = firstLine && line.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (start < line.size() && std::isspace(static_cast<unsigned char>(line[start]))) ++start;
    if (start == line.size() || line[start] != '[') return std::nullopt;
    // The line alone, then a key of no section a file could have: the key's
    // section is the head's, and a line inih cannot read leaves it none.
    // Only what inih reads of the line as its first piece counts.
    const std::string probe = (firstLine ? "" : "\n") + line.substr(0, INI_MAX_LINE - 1) + "\n\x01probe = 1\n";
    std::optional<std::string> section;
    if (ini_parse_string(probe.c_str(), SectionOfProbe, &section) != 0) return std::nullopt;
    return section;
}

}  // namespace spaceduel
