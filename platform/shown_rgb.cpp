/*
 * Expands palette indices into packed RGB bytes, with the backdrop in place of colour 0.
 */
#include "platform/shown_rgb.h"

#include "platform/palette.h"

namespace spaceduel {

std::vector<uint8_t> ShownRgb(std::span<const uint8_t> indices, int backdrop) {
    std::vector<uint8_t> rgb;
    rgb.reserve(indices.size() * 3);
    for (const uint8_t index : indices) {
        // Only a plain 0 takes the backdrop: index 16 masks to entry 0 itself.
        const uint32_t colour = kPalette[index == 0 ? (backdrop & 15) : (index & 15)];
        rgb.push_back(static_cast<uint8_t>(colour >> 16));
        rgb.push_back(static_cast<uint8_t>(colour >> 8));
        rgb.push_back(static_cast<uint8_t>(colour));
    }
    return rgb;
}

}  // namespace spaceduel
