/*
 * Finds what differs between a wanted picture and the one shown, copies it over and returns the
 * changed areas as boxes. Both public functions choose which rows to compare and leave the work to
 * TakeBoxes. That marks changed tiles row by row, joins them into boxes, and falls back to a
 * single box if there are too many.
 */
#include "platform/changed_boxes.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/palette.h"

namespace spaceduel {

namespace {

constexpr int kTilesAcross = kScreenWidth / kChangedTileWidth;
constexpr int kTilesDown = kScreenHeight / kChangedTileHeight;
// The tiles must cover the picture exactly, 20 across and 30 down, or changes at an edge would be
// copied without being reported.
static_assert(kTilesAcross * kChangedTileWidth == kScreenWidth && kTilesDown * kChangedTileHeight == kScreenHeight);

using TileRow = std::array<bool, kTilesAcross>;
using RowFlags = std::array<bool, kScreenHeight>;

std::vector<ChangedBox> TakeBoxes(const uint8_t* want, uint8_t* shown, size_t shownPitch, size_t mostBoxes,
                                  const RowFlags& compared) {
    std::array<TileRow, kTilesDown> changed{};
    bool any = false;
    for (int y = 0; y < kScreenHeight; ++y) {
        if (!compared[static_cast<size_t>(y)]) continue;
        const uint8_t* from = want + static_cast<size_t>(y) * kScreenWidth;
        uint8_t* to = shown + static_cast<size_t>(y) * shownPitch;
        // Most rows are as they were: one compare each.
        if (std::memcmp(from, to, kScreenWidth) == 0) continue;
        TileRow& row = changed[static_cast<size_t>(y / kChangedTileHeight)];
        for (int t = 0; t < kTilesAcross; ++t) {
            const size_t at = static_cast<size_t>(t) * kChangedTileWidth;
            // A tile already marked by an earlier pixel row needs no second compare.
            if (!row[static_cast<size_t>(t)] && std::memcmp(from + at, to + at, kChangedTileWidth) != 0)
                row[static_cast<size_t>(t)] = true;
        }
        // Copied only after the tiles are compared, since the copy removes the difference.
        std::memcpy(to, from, kScreenWidth);
        any = true;
    }
    std::vector<ChangedBox> boxes;
    if (!any) return boxes;
    // Boxes still growing downwards: those that ended on the row of tiles above.
    std::vector<size_t> open;
    std::vector<size_t> stillOpen;
    for (int ty = 0; ty < kTilesDown; ++ty) {
        const TileRow& row = changed[static_cast<size_t>(ty)];
        stillOpen.clear();
        for (int t = 0; t < kTilesAcross;) {
            if (!row[static_cast<size_t>(t)]) {
                ++t;
                continue;
            }
            int end = t;
            while (end < kTilesAcross && row[static_cast<size_t>(end)]) ++end;
            // Tiles 2 to 4 in tile row 5 give x 64, y 80, w 96, h 16.
            const ChangedBox span{t * kChangedTileWidth, ty * kChangedTileHeight, (end - t) * kChangedTileWidth,
                                  kChangedTileHeight};
            // Only a box with the same left edge and width may grow; a wider or shifted span
            // starts a new one. Indices are kept rather than pointers because push_back can move
            // the boxes.
            auto above = std::find_if(open.begin(), open.end(), [&](size_t i) {
                return boxes[i].x == span.x && boxes[i].w == span.w;
            });
            if (above != open.end()) {
                boxes[*above].h += kChangedTileHeight;
                stillOpen.push_back(*above);
            } else {
                boxes.push_back(span);
                stillOpen.push_back(boxes.size() - 1);
            }
            t = end;
        }
        // A box not continued in this row drops out here, so it cannot grow again across a gap.
        open.swap(stillOpen);
    }
    // There is at least one box here, because a row that differs marks at least one tile; front()
    // is therefore valid even when mostBoxes is 0.
    if (boxes.size() <= mostBoxes) return boxes;
    ChangedBox all = boxes.front();
    int right = all.x + all.w, bottom = all.y + all.h;
    for (const ChangedBox& b : boxes) {
        all.x = std::min(all.x, b.x);
        all.y = std::min(all.y, b.y);
        right = std::max(right, b.x + b.w);
        bottom = std::max(bottom, b.y + b.h);
    }
    all.w = right - all.x;
    all.h = bottom - all.y;
    return {all};
}

}  // namespace

std::vector<ChangedBox> TakeChangedBoxes(const uint8_t* want, uint8_t* shown, size_t shownPitch, size_t mostBoxes) {
    RowFlags every;
    every.fill(true);
    return TakeBoxes(want, shown, shownPitch, mostBoxes, every);
}

std::vector<ChangedBox> TakeChangedBoxes(const uint8_t* want, const RowVersions& wantVersions, uint8_t* shown,
                                         size_t shownPitch, RowVersions& shownVersions, size_t mostBoxes) {
    // A row drawn over since it was shown is compared; the rest cost nothing,
    // which in a duel is most of the screen.
    RowFlags moved;
    // Every row is compared unless both sides count the same picture and hold a count for each
    // row. A row with equal counts is skipped unseen, so its count must change whenever its pixels
    // do.
    moved.fill(true);
    if (shownVersions.picture == wantVersions.picture && shownVersions.rows.size() == moved.size() &&
        wantVersions.rows.size() == moved.size())
        for (size_t y = 0; y < moved.size(); ++y) moved[y] = shownVersions.rows[y] != wantVersions.rows[y];
    shownVersions = wantVersions;
    return TakeBoxes(want, shown, shownPitch, mostBoxes, moved);
}

}  // namespace spaceduel
