#pragma once
// Each machine of a network duel plays one seat, and its player may press
// either player's default keys: they are turned into the keys of the seat
// the machine plays. Esc and Ctrl-Q belong to both seats. Any other key
// plays nobody on a network duel and is dropped.

#include <optional>

#include "core/default_keys.h"

namespace spaceduel {

// `key` as the key of `seat` (1 or 2), or nothing when it plays no seat.
std::optional<KeyCodes> ToSeat(int seat, KeyCodes key);

// Whether `key` is one of `seat`'s own keys or a key of both seats: what
// the host accepts from the guest.
bool BelongsToSeat(int seat, KeyCodes key);

}  // namespace spaceduel
