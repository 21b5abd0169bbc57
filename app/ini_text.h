#pragma once
// The one reader of the settings file's INI text: inih's, so every part of
// the game means by a line what inih makes of it. Each name = value comes
// with the line it stands on, so a rewrite can change those lines and keep
// every other one as it is.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/setting_entry.h"

namespace spaceduel {

struct IniText {
    // In the order written. A value continued on indented lines is one
    // entry of the same name for each of them.
    std::vector<SettingEntry> entries;
    // The lines that are neither a [section], a comment, a blank nor
    // name = value (or a value continued), and those too long to be read
    // whole, in order: they are passed over, and the rest is read.
    struct Unreadable {
        int number;    // 1-based
        bool tooLong;  // longer than inih reads whole (some 200 bytes)
        bool operator==(const Unreadable&) const = default;
    };
    std::vector<Unreadable> unreadable;
    // Each section's head, in order: its 1-based line and its name in lower case.
    std::vector<std::pair<int, std::string>> heads;

    // The value of `name` in `section` (both compared in lower case); the
    // values of a name given more than once, or continued, joined by '\n'.
    std::optional<std::string> Find(const std::string& section, const std::string& name) const;
};

IniText ReadIni(const std::string& text);

// What inih makes of one line on its own when it is a section's head: the
// section's name in lower case, or nullopt when it is no [section] line.
std::optional<std::string> IniSectionHead(const std::string& line, bool firstLine);

}  // namespace spaceduel
