#include "app/ini_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace spaceduel {
namespace {

// Each entry comes with the line it stands on, whatever stands between:
// comments, a continued value, a line too long to read.
TEST(IniText, EntriesKnowTheirLines) {
    const std::string longValue(250, 'v');
    const IniText ini = ReadIni("; note\n[Display]\nscale = 1\n  2\n\nk = " + longValue + "\n[b]\nx = y ; why\n");
    struct Want {
        const char* section;
        const char* name;
        size_t line;
    };
    const Want wanted[] = {{"display", "scale", 2}, {"display", "scale", 3}, {"b", "x", 7}};
    ASSERT_EQ(ini.entries.size(), std::size(wanted));
    for (size_t i = 0; i < ini.entries.size(); ++i) {
        EXPECT_EQ(ini.entries[i].section, wanted[i].section) << i;
        EXPECT_EQ(ini.entries[i].name, wanted[i].name) << i;
        EXPECT_EQ(ini.entries[i].line, wanted[i].line) << i;
    }
    EXPECT_EQ(ini.entries[2].value, "y");
    // The long line is not read in pieces: none of it is an entry.
    EXPECT_EQ(ini.unreadable, (std::vector<IniText::Unreadable>{{6, true}}));
    EXPECT_EQ(ini.Find("DISPLAY", "Scale"), "1\n2");
    EXPECT_EQ(ini.Find("display", "volume"), std::nullopt);
}

TEST(IniText, EveryLineThatIsNoSettingIsNamed) {
    const IniText ini = ReadIni(
        "\xEF\xBB\xBF[display]\nscale 2\n\n  # note\nfullscreen = true\n  continued\n[open\n= 3\njunk\r\n[sound]");
    EXPECT_EQ(ini.unreadable, (std::vector<IniText::Unreadable>{{2, false}, {7, false}, {9, false}}));
    EXPECT_EQ(ini.Find("display", "fullscreen"), "true\ncontinued");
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
