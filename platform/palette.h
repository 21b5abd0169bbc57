#pragma once
// The standard 16-colour EGA/VGA default palette, as 0xRRGGBB.

#include <array>
#include <cstdint>

namespace spaceduel {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;

inline constexpr std::array<uint32_t, 16> kPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

}  // namespace spaceduel
