#pragma once
// Which parts of the picture changed since the one on screen: boxes of
// whole tiles, so that a window is sent the two ships and a gauge, not the
// screen between them.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/indexed_frame.h"

namespace spaceduel {

struct ChangedBox {
    int x = 0, y = 0, w = 0, h = 0;  // in the picture's pixels
    friend bool operator==(const ChangedBox&, const ChangedBox&) = default;
};

// Tiles of the picture that are compared and sent as a whole.
inline constexpr int kChangedTileWidth = 32;
inline constexpr int kChangedTileHeight = 16;

// Brings `shown` (a 640 x 480 picture of palette indices, `shownPitch`
// bytes a row) up to `want` (640 bytes a row) and returns the boxes that
// changed: tiles side by side in a row of tiles make one box, and a box
// goes on down while the rows of tiles below change over the same span.
// More than `mostBoxes` boxes become the one box around them all. Nothing
// changed: no box.
std::vector<ChangedBox> TakeChangedBoxes(const uint8_t* want, uint8_t* shown, size_t shownPitch, size_t mostBoxes);

// The same for a picture that counts the changes of its rows: only the rows
// whose counts differ from `shownVersions`, the counts of the picture
// `shown` was last brought up to, are compared, and `shownVersions` becomes
// `wantVersions`. Empty `shownVersions`: nothing is known, all are compared.
std::vector<ChangedBox> TakeChangedBoxes(const uint8_t* want, const RowVersions& wantVersions, uint8_t* shown,
                                         size_t shownPitch, RowVersions& shownVersions, size_t mostBoxes);

}  // namespace spaceduel
