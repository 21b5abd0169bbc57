/*
 * Checks that new duel codes have the one written form, and that a typed code is either brought to
 * that form or refused.
 */
#include "platform/net/duel_code.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace spaceduel {
namespace {

TEST(DuelCode, FreshCodesAreTwoGroupsOfTheAlphabetAndDiffer) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string code = NewDuelCode();
        // The extra character is the dash; the ASSERT also guards the fixed indexes below.
        ASSERT_EQ(code.size(), kDuelCodeLength + 1) << code;
        EXPECT_EQ(code[3], '-') << code;
        for (size_t at : {0, 1, 2, 4, 5, 6}) EXPECT_NE(kDuelCodeLetters.find(code[at]), std::string::npos) << code;
        EXPECT_EQ(DuelCodeFrom(code), code);
        seen.insert(code);
    }
    // Codes are drawn at random, so up to four repeats in 200 are tolerated.
    EXPECT_GT(seen.size(), 195u);
}

// Case, outer spaces and a missing dash are forgiven; a wrong length or letter gives nullopt.
TEST(DuelCode, TypedCodesAreReadAsShownOrRefused) {
    const struct {
        const char* typed;
        std::optional<std::string> read;
    } cases[] = {
        {"K7Q-4MZ", "K7Q-4MZ"},    {"k7q4mz", "K7Q-4MZ"},      {"K7Q 4MZ", "K7Q-4MZ"},    {" k7q-4mZ ", "K7Q-4MZ"},
        {"K7Q-4M", std::nullopt},  {"K7Q-4MZQ", std::nullopt}, {"K7Q-4M0", std::nullopt},  // 0: not in the alphabet
        {"I7Q-4MZ", std::nullopt}, {"K7Q_4MZ", std::nullopt},  {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(DuelCodeFrom(c.typed), c.read) << c.typed;
}

}  // namespace
}  // namespace spaceduel
