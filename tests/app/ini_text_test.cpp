#include "app/ini_text.h"

#include <gtest/gtest.h>

#include <string>

namespace spaceduel {
namespace {

// Each entry comes with the line it stands on, whatever stands between:
// comments, a continued value, a line inih cuts in two.
TEST(IniText, EntriesKnowTheirLines) {
    const std::string longValue(250, 'v');
    const IniText ini = ReadIni("; note\n[Display]\nscale = 1\n  2\n\nk = " + longValue + "\n[b]\nx = y ; why\n");
    struct Want {
        const char* section;
        const char* name;
        size_t line;
    };
    const Want wanted[] = {{"display", "scale", 2}, {"display", "scale", 3}, {"display", "k", 5}, {"b", "x", 7}};
    ASSERT_EQ(ini.entries.size(), std::size(wanted));
    for (size_t i = 0; i < ini.entries.size(); ++i) {
        EXPECT_EQ(ini.entries[i].section, wanted[i].section) << i;
        EXPECT_EQ(ini.entries[i].name, wanted[i].name) << i;
        EXPECT_EQ(ini.entries[i].line, wanted[i].line) << i;
    }
    EXPECT_EQ(ini.entries[3].value, "y");
    // The rest of the long line is a line of its own to inih, and no entry.
    EXPECT_EQ(ini.firstUnreadable, 7);
    EXPECT_EQ(ini.Find("DISPLAY", "Scale"), "1\n2");
    EXPECT_EQ(ini.Find("display", "volume"), std::nullopt);
}

TEST(IniText, SectionHeadsAreWhatInihTakesForThem) {
    struct Case {
        const char* line;
        bool firstLine;
        std::optional<std::string> section;
    };
    const Case cases[] = {
        {"[Display]", false, "display"},
        {"  [net] ; the network", false, "net"},
        {"[a ; b]", false, std::nullopt},  // the comment comes before the ']'
        {"[open", false, std::nullopt},
        {"\xEF\xBB\xBF[bom]", true, "bom"},
        {"\xEF\xBB\xBF[bom]", false, std::nullopt},
        {"scale = [2]", false, std::nullopt},
        {"; [comment]", false, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(IniSectionHead(c.line, c.firstLine), c.section) << c.line;
}

}  // namespace
}  // namespace spaceduel
