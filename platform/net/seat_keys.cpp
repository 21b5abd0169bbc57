/*
 * Looks a key up among the shared keys, then in the players' pairs, to find its counterpart for a
 * seat.
 */
#include "platform/net/seat_keys.h"

namespace spaceduel {

std::optional<SeatKey> ToSeat(int seat, SeatKey key) {
    for (const SeatKey& shared : kSharedKeys) {
        if (key == shared) return key;
    }
    for (const auto& pair : kSeatKeys) {
        // Any seat other than 1 is taken as 2.
        if (key == pair[0] || key == pair[1]) return seat == 1 ? pair[0] : pair[1];
    }
    return std::nullopt;
}

bool BelongsToSeat(int seat, SeatKey key) {
    // A key the seat owns maps to itself.
    const std::optional<SeatKey> own = ToSeat(seat, key);
    return own && *own == key;
}

}  // namespace spaceduel
