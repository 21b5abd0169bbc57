#pragma once
// Each machine of a network duel plays one seat, and its player may press
// either player's default keys: they are turned into the keys of the seat
// the machine plays. Esc and Ctrl-Q belong to both seats. Any other key
// plays nobody on a network duel and is dropped.

#include <cstdint>
#include <optional>

namespace spaceduel {

// One key as the game reads it: one code, or 0 and a scan code.
struct SeatKey {
    uint8_t count = 0;  // 1 or 2
    uint8_t codes[2] = {0, 0};
    bool operator==(const SeatKey&) const = default;
};

// `key` as the key of `seat` (1 or 2), or nothing when it plays no seat.
std::optional<SeatKey> ToSeat(int seat, SeatKey key);

// Whether `key` is one of `seat`'s own keys or a key of both seats: what
// the host accepts from the guest.
bool BelongsToSeat(int seat, SeatKey key);

}  // namespace spaceduel
