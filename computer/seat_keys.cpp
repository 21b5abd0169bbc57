/*
 * Turns an act into a key press by first finding the duel action that shares its key, since the
 * hangar screens reuse the duel's keys, and then looking up that player's key.
 */
#include "computer/seat_keys.h"

namespace spaceduel {

namespace {

// The duel's action whose key does `act` on its screen.
SeatAction KeyOf(Act act) {
    switch (act) {
        case Act::TurnLeft:
        case Act::PreviousClass: return SeatAction::TurnLeft;
        case Act::TurnRight:
        case Act::NextClass:
        case Act::Buy: return SeatAction::TurnRight;
        case Act::Thrust:
        case Act::ShopUp: return SeatAction::Thrust;
        case Act::Brake:
        case Act::ShopDown: return SeatAction::Brake;
        case Act::FireRight: return SeatAction::FireRight;
        case Act::FireLeft: return SeatAction::FireLeft;
        case Act::Special1: return SeatAction::Special1;
        case Act::Special2: return SeatAction::Special2;
        // Only Confirm gets here in practice, as PressFor answers Escape first with a key that is
        // the same for both players.
        case Act::Confirm:
        case Act::Escape: break;
    }
    return SeatAction::Confirm;
}

}  // namespace

Press PressFor(int player, Act act) {
    if (act == Act::Escape) return PlainKey(kEsc);
    return SeatKeyFor(player, KeyOf(act));
}

}  // namespace spaceduel
