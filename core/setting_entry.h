#pragma once
// One setting as written where settings are kept (the settings file, the
// page's storage): its section, its name and its value, and the line it
// stands on, so that a problem with it can name the line.

#include <cstddef>
#include <string>

namespace spaceduel {

struct SettingEntry {
    std::string section;  // in lower case, as sections compare
    std::string name;     // as written
    std::string value;    // without the inline comment
    size_t line;          // 0-based: the index of its line in the text
};

}  // namespace spaceduel
