/*
 * Checks how bytes become printable ASCII: each byte outside that range turns into \x and two
 * upper-case hex digits. PrintableQuote also puts quotes around the text and stops after 40 bytes,
 * PrintablePrefix stops after the number it is given, and PrintableText gives a long path whole.
 * Where something is cut, three dots follow.
 */
#include "core/printable_text.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

namespace spaceduel {
namespace {

struct QuoteCase {
    const char* name;
    std::string text;
    std::string quoted;
};
// A case shows as its name in test lists.
inline void PrintTo(const QuoteCase& c, std::ostream* os) { *os << c.name; }

class PrintableQuoteTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(PrintableQuoteTest, QuotesSafely) { EXPECT_EQ(PrintableQuote(GetParam().text), GetParam().quoted); }

// The quote mark and the backslash are escaped as well, so neither can pass for the closing quote
// or for the start of an escape. The Nul case states its length of 3, because a plain literal
// would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintableQuoteTest,
    ::testing::Values(QuoteCase{"Empty", "", "''"}, QuoteCase{"Plain", "--scale", "'--scale'"},
                      QuoteCase{"SpaceAndTilde", "a b~", "'a b~'"}, QuoteCase{"Escape", "\x1b[2J", "'\\x1B[2J'"},
                      QuoteCase{"Nul", std::string("a\0b", 3), "'a\\x00b'"},
                      QuoteCase{"NewlineAndTab", "a\nb\tc\r", "'a\\x0Ab\\x09c\\x0D'"},
                      QuoteCase{"Delete", "\x7f", "'\\x7F'"},
                      QuoteCase{"HighBytes", "caf\xc3\xa9\xff", "'caf\\xC3\\xA9\\xFF'"},
                      QuoteCase{"QuoteAndBackslash", "it's a\\b", "'it\\x27s a\\x5Cb'"},
                      QuoteCase{"FortyKept", std::string(40, 'x'), "'" + std::string(40, 'x') + "'"},
                      QuoteCase{"FortyOneCut", std::string(40, 'x') + "Y", "'" + std::string(40, 'x') + "'..."},
                      QuoteCase{"CutCountsInputBytes", std::string(45, '\0'),
                                [] {
                                    std::string expected = "'";
                                    // The limit counts input bytes: 40 of the 45 NULs are shown,
                                    // in 160 characters.
                                    for (int i = 0; i < 40; ++i) expected += "\\x00";
                                    return expected + "'...";
                                }()}),
    [](const ::testing::TestParamInfo<QuoteCase>& info) { return std::string(info.param.name); });

TEST(PrintableText, APrefixIsCutAfterItsBytes) {
    EXPECT_EQ(PrintablePrefix("short", 80), "short");
    EXPECT_EQ(PrintablePrefix(std::string(100, 'a') + "\x01", 3), "aaa...");
    EXPECT_EQ(PrintablePrefix("\x01\x02\x03", 2), "\\x01\\x02...");
}

TEST(PrintableText, EscapesWithoutCutting) {
    // 78 bytes, well past the 40 at which PrintableQuote cuts.
    const std::string path = "/home/player/" + std::string(60, 'p') + "/\x1b\xe2\x80\x8f";
    EXPECT_EQ(PrintableText(path), "/home/player/" + std::string(60, 'p') + "/\\x1B\\xE2\\x80\\x8F");
}

}  // namespace
}  // namespace spaceduel
