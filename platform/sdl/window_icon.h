#pragma once
// The picture the desktop shows for the game's window (in its title bar and
// task list): a square of RGBA bytes, row by row.

#include <cstdint>
#include <vector>

namespace spaceduel {

struct WindowIcon {
    int side = 0;               // 0: the desktop's own
    std::vector<uint8_t> rgba;  // side * side * 4 bytes
};

}  // namespace spaceduel
