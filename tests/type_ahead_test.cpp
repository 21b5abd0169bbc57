#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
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

// A quit typed while a burst of keys fills the buffer still reaches the game:
// it takes the newest key's place, the older keys come first as they were,
// and any other key is still dropped.
TEST(TypeAhead, CtrlQEntersAFullBufferInPlaceOfTheNewestKey) {
    struct Case {
        const char* what;
        std::function<KeyCodes(int)> key;  // the i-th key of the burst
    };
    const Case cases[] = {
        {"plain keys", [](int i) { return KeyCodes::Plain(static_cast<uint8_t>('a' + i)); }},
        {"extended keys", [](int i) { return KeyCodes::Extended(static_cast<uint8_t>(kScanHome + i)); }},
    };
    for (const Case& c : cases) {
        TypeAhead b;
        for (int i = 0; i < TypeAhead::kCapacity; ++i) ASSERT_TRUE(b.Push(c.key(i))) << c.what;
        EXPECT_TRUE(b.Push(KeyCodes::Plain(kCtrlQ))) << c.what;
        EXPECT_FALSE(b.Push(KeyCodes::Plain('z'))) << c.what;
        EXPECT_FALSE(b.Push(KeyCodes::Extended(kScanUp))) << c.what;
        EXPECT_TRUE(b.Push(KeyCodes::Plain(kCtrlQ))) << c.what;  // a second quit in place of the first
        EXPECT_EQ(b.Size(), TypeAhead::kCapacity) << c.what;

        std::vector<uint8_t> want;
        for (int i = 0; i < TypeAhead::kCapacity - 1; ++i) {
            const std::vector<uint8_t> codes = c.key(i).AsVector();
            want.insert(want.end(), codes.begin(), codes.end());
        }
        want.push_back(kCtrlQ);
        std::vector<uint8_t> read;
        while (!b.Empty()) read.push_back(b.Pop());
        EXPECT_EQ(read, want) << c.what;
    }
}

}  // namespace
}  // namespace spaceduel
