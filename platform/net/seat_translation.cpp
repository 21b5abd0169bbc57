#include "platform/net/seat_translation.h"

namespace spaceduel {

std::optional<KeyCodes> ToSeat(int seat, KeyCodes key) {
    // A key of both seats is the same in both columns.
    for (const ActionRow& row : kActions) {
        if (key == row.keys[0] || key == row.keys[1]) return row.keys[seat == 1 ? 0 : 1];
    }
    return std::nullopt;
}

bool BelongsToSeat(int seat, KeyCodes key) {
    const std::optional<KeyCodes> own = ToSeat(seat, key);
    return own && *own == key;
}

}  // namespace spaceduel
