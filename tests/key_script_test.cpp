/*
 * Checks how a text script of timed key presses becomes a list of poll and code pairs, and how a
 * bad or unreadable script is reported. Parse feeds a string to ParseKeyScript, and Codes flattens
 * a good result into pairs that compare with ==. The fault tests take the other side of the
 * variant and look at its line, message and unreadable flag. The last test drives KeyScriptReader
 * directly, because how far it has read into the stream and when a fault appears can't be seen in
 * a finished list.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <streambuf>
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
    // An ASSERT would not compile here, since it returns void and this function returns a vector.
    // On a parse error the test is marked failed, get_if gives null and the list comes back empty.
    EXPECT_TRUE(std::holds_alternative<std::vector<ScriptedKey>>(parsed)) << text;
    std::vector<std::pair<int64_t, int>> out;
    if (auto* keys = std::get_if<std::vector<ScriptedKey>>(&parsed))
        for (const ScriptedKey& k : *keys) out.push_back({k.poll, k.code});
    return out;
}

TEST(KeyScript, NamesCodesAndCharacters) {
    using V = std::vector<std::pair<int64_t, int>>;
    // An extended key comes out as two entries with the same poll, the prefix first and then the
    // scan code, so four names give eight pairs.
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
    // Digits are read as a code, not as a character: 007 is code 7 and 0 is code 0. A # after the
    // poll is an ordinary key; it opens a comment only at the start of a line.
    EXPECT_EQ(Codes("3 007 255 0 a K # ~"), (V{{3, 7}, {3, 255}, {3, 0}, {3, 'a'}, {3, 'K'}, {3, '#'}, {3, '~'}}));
}

TEST(KeyScript, PollsPastAnyRunStopAtTheLargestCount) {
    using V = std::vector<std::pair<int64_t, int>>;
    const int64_t most = std::numeric_limits<int64_t>::max();
    EXPECT_EQ(Codes("9223372036854775807 a\n99999999999999999999999 b"), (V{{most, 'a'}, {most, 'b'}}));
    EXPECT_EQ(PollCount("0000"), 0);
    // One below the limit must come out exact, while one above it, on the next line, stops at the
    // limit.
    EXPECT_EQ(PollCount("9223372036854775806"), most - 1);
    EXPECT_EQ(PollCount("9223372036854775808"), most);
}

TEST(KeyScript, CommentsBlankLinesAndEqualPolls) {
    using V = std::vector<std::pair<int64_t, int>>;
    // The \r before a line end is dropped and makes no key. A second line may repeat poll 0, and
    // its key follows those of the first.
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
        // Polls past any count compare as written, so a decrease is found
        // however large the numbers.
        {"100000000000000000000 Enter\n99999999999999999999 Space", 2, "below"},
        {"99999999999999999999999 a\n99999999999999999999998 b", 2, "below"},
        {"0010 a\n9 b", 2, "below"},
        {"0 a\r\n7\r\n", 2, "no key"},
        // A recording's end line is where its run stopped: no key comes later.
        {"10 a\n# end polls 9", 2, "end polls '9' is below the last key's poll '10'"},
        {"0 a\n# end polls 12\n13 b", 3, "past the end line's 12"},
    };
    for (const Case& c : cases) {
        auto parsed = Parse(c.script);
        // This must stop the test, because std::get on the wrong alternative would throw.
        ASSERT_TRUE(std::holds_alternative<KeyScriptError>(parsed)) << c.script;
        const auto& err = std::get<KeyScriptError>(parsed);
        EXPECT_EQ(err.line, c.line) << c.script;
        EXPECT_NE(err.message.find(c.says), std::string::npos) << c.script << ": " << err.message;
    }
}

TEST(KeyScript, HugePollsThatRiseOrStayAreAccepted) {
    using V = std::vector<std::pair<int64_t, int>>;
    const int64_t most = std::numeric_limits<int64_t>::max();
    // These polls all stop at the same int64 value, so their order has to come from the digits. A
    // plain text comparison would put the 9s above the longer number that starts with 1, and the
    // leading zero of the third poll must not count as length.
    EXPECT_EQ(Codes("99999999999999999999 a\n100000000000000000000 b\n0100000000000000000000 c"),
              (V{{most, 'a'}, {most, 'b'}, {most, 'c'}}));
    EXPECT_EQ(Codes("0005 a\n5 b\n00006 c"), (V{{5, 'a'}, {5, 'b'}, {6, 'c'}}));
}

// What a message quotes of the script is short and printable, whatever the
// script held.
TEST(KeyScript, FaultsQuoteTheScriptShortAndPrintable) {
    const std::string longKey(10'000'000, 'x');
    struct Case {
        std::string script;
        std::string message;
    };
    // A quote is cut after 40 characters, with the dots outside the closing mark: the code 1
    // followed by 50 zeros is shown as 1 and 39 zeros. Unprintable bytes appear as \x and two
    // upper-case hex digits.
    const Case cases[] = {
        {"0 " + longKey, "unknown key '" + std::string(40, 'x') + "'..."},
        {longKey + " a", "poll '" + std::string(40, 'x') + "'... is not a whole number >= 0"},
        {"0 \x01\xff\x1b[2J", "unknown key '\\x01\\xFF\\x1B[2J'"},
        {"0 1" + std::string(50, '0'), "code '1" + std::string(39, '0') + "'... is above 255"},
    };
    for (const Case& c : cases) {
        auto parsed = Parse(c.script);
        ASSERT_TRUE(std::holds_alternative<KeyScriptError>(parsed));
        EXPECT_EQ(std::get<KeyScriptError>(parsed).message, c.message);
    }
}

// Gives `text`, then fails as a file stream's buffer does on a read error.
class FailingBuffer : public std::streambuf {
public:
    explicit FailingBuffer(std::string text) : text_(std::move(text)) {
        // The read area points into the member, not the moved-from parameter, so the characters
        // live as long as the buffer.
        setg(text_.data(), text_.data(), text_.data() + text_.size());
    }

protected:
    // Called once the text is used up. The stream's own input functions catch the exception and
    // set badbit, which is what separates this from a normal end.
    int_type underflow() override { throw std::runtime_error("Input/output error"); }

private:
    std::string text_;
};

// A stream that fails is no shorter script: the keys before the failure are
// no script to play.
TEST(KeyScript, ReadErrorsAreToldFromTheEnd) {
    {
        FailingBuffer buffer("0 a\n5 b\n6 c");
        std::istream in(&buffer);
        auto parsed = ParseKeyScript(in);
        ASSERT_TRUE(std::holds_alternative<KeyScriptError>(parsed));
        const auto& err = std::get<KeyScriptError>(parsed);
        EXPECT_TRUE(err.unreadable);
        EXPECT_EQ(err.line, 2);  // the last line read whole
    }
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    std::ifstream aFolder(folder);
    std::ifstream missing(folder / "no-such-script-anywhere");
    // Whether a folder fails on opening or on the first read depends on the system; both must be
    // told as unreadable.
    for (std::ifstream* in : {&aFolder, &missing}) {
        auto parsed = ParseKeyScript(*in);
        ASSERT_TRUE(std::holds_alternative<KeyScriptError>(parsed));
        EXPECT_TRUE(std::get<KeyScriptError>(parsed).unreadable);
    }
    std::istringstream text("0 a\n");
    auto parsed = ParseKeyScript(text);
    ASSERT_TRUE(std::holds_alternative<std::vector<ScriptedKey>>(parsed));
}

// The reader goes no further into the script than the key asked for, so a
// run plays the keys before a bad line and stops at it; the rest is checked
// when the run is over.
TEST(KeyScript, ReaderReadsAsTheKeysAreWanted) {
    std::istringstream in("# ms 40\n0 a Up\n\n7 b\n3 c\n");
    KeyScriptReader reader(in);
    std::vector<std::pair<int64_t, int>> read;
    std::vector<int64_t> ms;
    for (int i = 0; i < 3; ++i) {
        const ScriptedKey* key = reader.Peek();
        ASSERT_NE(key, nullptr);
        read.push_back({key->poll, key->code});
        // Read before Take, since the time belongs to the key now in front. The "# ms 40" line
        // covers the three codes of the next key line; 7 b has no such line and gives -1.
        ms.push_back(reader.PeekMs());
        reader.Take();
    }
    EXPECT_EQ(read, (std::vector<std::pair<int64_t, int>>{{0, 'a'}, {0, kExtendedPrefix}, {0, kScanUp}}));
    EXPECT_EQ(ms, (std::vector<int64_t>{40, 40, 40}));
    EXPECT_FALSE(reader.Fault());
    EXPECT_EQ(in.tellg(), std::streampos(15));  // up to the end of "0 a Up", the line of the key asked for
    ASSERT_NE(reader.Peek(), nullptr);
    EXPECT_EQ(reader.Peek()->code, 'b');
    EXPECT_EQ(reader.PeekMs(), -1);
    reader.Take();
    EXPECT_EQ(reader.Peek(), nullptr);
    ASSERT_TRUE(reader.Fault());
    EXPECT_EQ(reader.Fault()->line, 5);

    std::istringstream late("0 a\n# end polls 12\n2 b c\n1 d\n");
    KeyScriptReader rest(late);
    ASSERT_NE(rest.Peek(), nullptr);
    rest.SkipRest();
    ASSERT_TRUE(rest.Fault());
    EXPECT_EQ(rest.Fault()->line, 4);
    EXPECT_EQ(rest.EndPolls(), 12);
}

}  // namespace
}  // namespace spaceduel
