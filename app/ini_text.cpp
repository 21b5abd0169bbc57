#include "app/ini_text.h"

#include <ini.h>

#include <algorithm>
#include <cctype>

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
    for (const IniEntry& e : entries) {
        if (e.section != wantedSection || Lower(e.name) != wantedName) continue;
        if (!found) found.emplace();
        if (!found->empty()) *found += '\n';
        *found += e.value;
    }
    return found;
}

IniText ReadIni(const std::string& text) {
    IniText read;
    Feed feed{text, 0, 0, 0, &read};
    read.firstUnreadable = ini_parse_stream(NextPiece, &feed, Collect, &feed);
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
