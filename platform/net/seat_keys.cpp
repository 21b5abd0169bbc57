#include "platform/net/seat_keys.h"

#include "core/key_codes.h"

namespace spaceduel {

namespace {

// The same action for player 1 (a scan code after 0, or Enter) and for
// player 2 (a letter or Space).
struct ActionPair {
    SeatKey one;
    SeatKey two;
};

constexpr SeatKey Extended(uint8_t scan) { return {2, {0, scan}}; }
constexpr SeatKey Plain(uint8_t code) { return {1, {code, 0}}; }

constexpr ActionPair kPairs[] = {
    {Extended(kScanUp), Plain('w')},   {Extended(kScanDown), Plain('x')}, {Extended(kScanLeft), Plain('a')},
    {Extended(kScanRight), Plain('d')}, {Extended(kScanPgUp), Plain('e')}, {Extended(kScanHome), Plain('q')},
    {Extended(kScanPgDn), Plain('c')}, {Extended(kScanEnd), Plain('z')},  {Plain(kEnter), Plain(kSpace)},
};

constexpr SeatKey kShared[] = {Plain(kEsc), Plain(kCtrlQ)};

}  // namespace

std::optional<SeatKey> ToSeat(int seat, SeatKey key) {
    for (const SeatKey& shared : kShared) {
        if (key == shared) return key;
    }
    for (const ActionPair& pair : kPairs) {
        if (key == pair.one || key == pair.two) return seat == 1 ? pair.one : pair.two;
    }
    return std::nullopt;
}

bool BelongsToSeat(int seat, SeatKey key) {
    const std::optional<SeatKey> own = ToSeat(seat, key);
    return own && *own == key;
}

}  // namespace spaceduel
