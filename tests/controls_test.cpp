#include <gtest/gtest.h>

#include <vector>

#include "core/key_codes.h"
#include "platform/pc/controls.h"

namespace spaceduel {
namespace {

constexpr Nanos Ms(double ms) { return static_cast<Nanos>(ms * kNanosPerMs); }

// USB HID usages of the keys below.
constexpr int kA = 4, kQ = 20, kW = 26, kUp = 82, kLeftShift = 225, kCapsLock = 57;

std::vector<std::vector<uint8_t>> Codes(const std::vector<KeyCodes>& keys) {
    std::vector<std::vector<uint8_t>> out;
    for (const KeyCodes& k : keys) out.push_back(k.AsVector());
    return out;
}

const std::vector<uint8_t> kUpCodes = {kExtendedPrefix, kScanUp};

TEST(Controls, APressGivesItsKeyAndTheHeldKeyRepeatsAsThatKey) {
    Controls c;
    // The key marked a on a French keyboard sits at US q's place.
    EXPECT_EQ(c.KeyDown(kQ, U'a', {}, 0).AsVector(), std::vector<uint8_t>{'a'});
    EXPECT_EQ(c.KeyDown(kUp, 0, {}, Ms(50)).AsVector(), kUpCodes);
    const std::vector<std::vector<uint8_t>> due = {{'a'}, {kUpCodes}};
    EXPECT_EQ(Codes(c.Due(Ms(560), {})), due);

    c.KeyUp(kQ);
    const std::vector<std::vector<uint8_t>> onlyUp = {kUpCodes};
    EXPECT_EQ(Codes(c.Due(Ms(650), {})), onlyUp);
    c.ReleaseAll();
    EXPECT_EQ(c.NextDue(), Typematic::kNever);
}

TEST(Controls, ShiftAndCapsLockNeverMakeACapital) {
    Controls c;
    KeyModifiers shift;
    shift.shift = true;
    // Shift held: the modifier itself gives nothing and does not repeat.
    EXPECT_EQ(c.KeyDown(kLeftShift, 0, shift, 0).count, 0);
    EXPECT_EQ(c.KeyDown(kCapsLock, 0, shift, 0).count, 0);
    // A capital Q would be PgDn's scan code: player 1's special for player 2's q.
    EXPECT_EQ(c.KeyDown(kQ, U'Q', shift, 0).AsVector(), std::vector<uint8_t>{'q'});
    EXPECT_EQ(c.KeyDown(kW, U'W', shift, 0).AsVector(), std::vector<uint8_t>{'w'});
    const std::vector<std::vector<uint8_t>> due = {{'q'}, {'w'}};
    EXPECT_EQ(Codes(c.Due(Ms(500), shift)), due);
}

TEST(Controls, RepeatsTakeTheModifiersHeldAtTheirTime) {
    Controls c;
    c.KeyDown(kQ, U'q', {}, 0);
    KeyModifiers ctrl;
    ctrl.ctrl = true;
    const std::vector<std::vector<uint8_t>> quit = {{kCtrlQ}};
    EXPECT_EQ(Codes(c.Due(Ms(500), ctrl)), quit);
}

TEST(Controls, AKeyThatGivesNothingDoesNotRepeat) {
    Controls c;
    // A Dvorak ' at US q's place: q is elsewhere on that layout.
    EXPECT_EQ(c.KeyDown(kQ, U'\'', {}, 0).count, 0);
    EXPECT_EQ(c.NextDue(), Typematic::kNever);
    EXPECT_TRUE(c.Due(Ms(2000), {}).empty());
}

TEST(Controls, AKeyKeepsWhatItCountedAsUntilItComesUp) {
    Controls c;
    c.KeyDown(kA, U'a', {}, 0);
    // Held through a switch of layout: the same place now reads q, and its
    // repeats stay a.
    c.KeyDown(kA, U'q', {}, Ms(100));
    const std::vector<std::vector<uint8_t>> due = {{'a'}};
    EXPECT_EQ(Codes(c.Due(Ms(500), {})), due);
}

}  // namespace
}  // namespace spaceduel
