/*
 * A free seat last held by the same identity wins over the first free one; Disconnect keeps the
 * identity for that match.
 */
#include "platform/pc/pad_seats.h"

#include <cstddef>

namespace spaceduel {

int PadSeats::Connect(const std::string& identity) {
    int seat = -1;
    for (size_t p = 0; p < kPlayerCount; ++p) {
        if (taken_[p]) continue;
        if (last_[p] == identity) {
            seat = static_cast<int>(p);
            break;
        }
        // Only a fallback: a later seat may still match.
        if (seat == -1) seat = static_cast<int>(p);
    }
    if (seat == -1) return -1;
    taken_[static_cast<size_t>(seat)] = true;
    last_[static_cast<size_t>(seat)] = identity;
    return seat;
}

void PadSeats::Disconnect(int player) {
    if (player >= 0 && player < kPlayerCount) taken_[static_cast<size_t>(player)] = false;
}

}  // namespace spaceduel
