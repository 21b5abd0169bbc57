#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/key_codes.h"
#include "platform/pc/type_ahead.h"

namespace spaceduel {
namespace {

TEST(TypeAhead, FifteenKeysFitAndTheSixteenthIsDropped) {
    TypeAhead b;
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(b.Push(KeyCodes::Plain(static_cast<uint8_t>('a' + i)))) << i;
    EXPECT_FALSE(b.Push(KeyCodes::Plain('z')));
    std::vector<uint8_t> read;
    while (!b.Empty()) read.push_back(b.Pop());
    ASSERT_EQ(read.size(), 15u);
    EXPECT_EQ(read.front(), 'a');
    EXPECT_EQ(read.back(), 'a' + 14);  // the dropped 'z' never comes
}

TEST(TypeAhead, AnExtendedKeyTakesOnePlaceAndReadsAsTwoCodes) {
    TypeAhead b;
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(b.Push(KeyCodes::Extended(kScanUp)));
    EXPECT_FALSE(b.Push(KeyCodes::Plain('w')));
    EXPECT_EQ(b.Pop(), kExtendedPrefix);
    // Reading the 0 frees the key's place; its scan code still comes next.
    EXPECT_TRUE(b.Push(KeyCodes::Plain('w')));
    EXPECT_FALSE(b.Empty());
    EXPECT_EQ(b.Pop(), kScanUp);
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(b.Pop(), kExtendedPrefix);
        EXPECT_EQ(b.Pop(), kScanUp);
    }
    EXPECT_EQ(b.Pop(), 'w');
    EXPECT_TRUE(b.Empty());
    EXPECT_TRUE(b.Push(KeyCodes{}));  // a key with no code takes no place
    EXPECT_TRUE(b.Empty());
}

}  // namespace
}  // namespace spaceduel
