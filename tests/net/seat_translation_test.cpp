/*
 * Checks how a pressed key becomes a key of the seat a machine plays, and which keys count as a
 * seat's own. ToSeat is asked about each press for both seats, and keys outside the table must
 * give no value; BelongsToSeat must also refuse the other seat's keys.
 */
#include "platform/net/seat_translation.h"

#include <gtest/gtest.h>

namespace spaceduel {
namespace {

// Two codes, a 0 and then the scan code; One(0) below is a lone 0 and must match nothing.
constexpr KeyCodes Ext(uint8_t scan) { return {2, {0, scan}}; }
constexpr KeyCodes One(uint8_t code) { return {1, {code, 0}}; }

struct SeatCase {
    KeyCodes pressed;
    KeyCodes forPlayer1;
    KeyCodes forPlayer2;
};

// Either player's default keys play the machine's own seat.
TEST(SeatTranslation, EitherPlayersKeysPlayTheOwnSeat) {
    // Ext(72) and 'w' both give Ext(72) for seat 1 and 'w' for seat 2; 27 and 17 stay themselves
    // for either seat.
    const SeatCase cases[] = {
        {Ext(72), Ext(72), One('w')},  {One('w'), Ext(72), One('w')}, {Ext(80), Ext(80), One('x')},
        {One('a'), Ext(75), One('a')}, {Ext(77), Ext(77), One('d')},  {One('e'), Ext(73), One('e')},
        {Ext(71), Ext(71), One('q')},  {One('c'), Ext(81), One('c')}, {Ext(79), Ext(79), One('z')},
        {One(13), One(13), One(' ')},  {One(' '), One(13), One(' ')}, {One(27), One(27), One(27)},
        {One(17), One(17), One(17)},
    };
    for (const SeatCase& c : cases) {
        EXPECT_EQ(ToSeat(1, c.pressed), c.forPlayer1) << int{c.pressed.code[0]} << " " << int{c.pressed.code[1]};
        EXPECT_EQ(ToSeat(2, c.pressed), c.forPlayer2) << int{c.pressed.code[0]} << " " << int{c.pressed.code[1]};
    }
}

TEST(SeatTranslation, OtherKeysPlayNobody) {
    for (KeyCodes key : {One('K'), One('b'), One(0), Ext(83), One(9)}) {
        EXPECT_FALSE(ToSeat(1, key).has_value());
        EXPECT_FALSE(ToSeat(2, key).has_value());
    }
}

// The host takes from the guest only player 2's keys and the shared ones.
TEST(SeatTranslation, TheGuestSendsOnlyPlayerTwosKeys) {
    EXPECT_TRUE(BelongsToSeat(2, One('w')));
    EXPECT_TRUE(BelongsToSeat(2, One(27)));
    EXPECT_FALSE(BelongsToSeat(2, Ext(72)));
    EXPECT_FALSE(BelongsToSeat(2, One(13)));
    EXPECT_FALSE(BelongsToSeat(2, One('K')));
}

}  // namespace
}  // namespace spaceduel
