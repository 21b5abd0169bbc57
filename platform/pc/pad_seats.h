#pragma once
// Which player a game controller plays: the first pad connected plays player
// 1, the next player 2, and a third none until a place is free. A pad pulled
// out and plugged in again gets its player back while its place is free.

#include <array>
#include <string>

#include "platform/pc/key_bindings.h"

namespace spaceduel {

class PadSeats {
public:
    // A pad came, told apart from others by `identity` (its kind and serial
    // number): the player it plays, 0 or 1, or -1 for none.
    int Connect(const std::string& identity);
    // The pad of `player` went.
    void Disconnect(int player);

private:
    std::array<bool, kPlayerCount> taken_{};
    std::array<std::string, kPlayerCount> last_;  // the pad that played each player last
};

}  // namespace spaceduel
