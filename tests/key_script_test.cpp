#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/key_codes.h"
#include "platform/key_script.h"

namespace spaceduel {
namespace {

std::variant<std::vector<ScriptedKey>, KeyScriptError> Parse(const std::string& text) {
    std::istringstream in(text);
    return ParseKeyScript(in);
}

std::vector<std::pair<int64_t, int>> Codes(const std::string& text) {
    auto parsed = Parse(text);
    EXPECT_TRUE(std::holds_alternative<std::vector<ScriptedKey>>(parsed)) << text;
    std::vector<std::pair<int64_t, int>> out;
    if (auto* keys = std::get_if<std::vector<ScriptedKey>>(&parsed))
        for (const ScriptedKey& k : *keys) out.push_back({k.poll, k.code});
    return out;
}

TEST(KeyScript, NamesCodesAndCharacters) {
    using V = std::vector<std::pair<int64_t, int>>;
    constexpr int prefix = kExtendedPrefix;  // the 0 before an extended key's scan code
    EXPECT_EQ(Codes("0 Up Down Left Right\n"), (V{{0, prefix}, {0, kScanUp},
                                                 {0, prefix}, {0, kScanDown},
                                                 {0, prefix}, {0, kScanLeft},
                                                 {0, prefix}, {0, kScanRight}}));
    EXPECT_EQ(Codes("1 Home End PgUp PgDn"), (V{{1, prefix}, {1, kScanHome},
                                                {1, prefix}, {1, kScanEnd},
                                                {1, prefix}, {1, kScanPgUp},
                                                {1, prefix}, {1, kScanPgDn}}));
    EXPECT_EQ(Codes("2 Enter Esc Space Ctrl-Q"), (V{{2, kEnter}, {2, kEsc}, {2, kSpace}, {2, kCtrlQ}}));
    EXPECT_EQ(Codes("3 007 255 0 a K # ~"), (V{{3, 7}, {3, 255}, {3, 0}, {3, 'a'}, {3, 'K'}, {3, '#'}, {3, '~'}}));
}

TEST(KeyScript, PollsPastAnyRunStopAtTheLargestCount) {
    using V = std::vector<std::pair<int64_t, int>>;
    const int64_t most = std::numeric_limits<int64_t>::max();
    EXPECT_EQ(Codes("9223372036854775807 a\n99999999999999999999999 b"), (V{{most, 'a'}, {most, 'b'}}));
    EXPECT_EQ(PollCount("0000"), 0);
    EXPECT_EQ(PollCount("9223372036854775806"), most - 1);
    EXPECT_EQ(PollCount("9223372036854775808"), most);
}

TEST(KeyScript, CommentsBlankLinesAndEqualPolls) {
    using V = std::vector<std::pair<int64_t, int>>;
    EXPECT_EQ(Codes("# both confirm\n\n   \n  # indented comment\n0 Enter Space\r\n0 w\n5000 PgUp\n"),
              (V{{0, kEnter}, {0, kSpace}, {0, 'w'}, {5000, kExtendedPrefix}, {5000, kScanPgUp}}));
    EXPECT_EQ(Codes(""), V{});
}

TEST(KeyScript, FaultsNameTheirLine) {
    struct Case {
        const char* script;
        int line;
        const char* says;
    };
    const Case cases[] = {
        {"x Enter", 1, "poll"},
        {"-1 Esc", 1, "poll"},
        {"0 Esc\n\n5 Enter\n3 Esc", 4, "below"},
        {"0 Foo", 1, "unknown key 'Foo'"},
        {"0 enter", 1, "unknown key 'enter'"},
        {"0 256", 1, "above 255"},
        {"# fine\n7", 2, "no key"},
        {"0 Esc 12a", 1, "unknown key"},
    };
    for (const Case& c : cases) {
        auto parsed = Parse(c.script);
        ASSERT_TRUE(std::holds_alternative<KeyScriptError>(parsed)) << c.script;
        const auto& err = std::get<KeyScriptError>(parsed);
        EXPECT_EQ(err.line, c.line) << c.script;
        EXPECT_NE(err.message.find(c.says), std::string::npos) << c.script << ": " << err.message;
    }
}

}  // namespace
}  // namespace spaceduel
