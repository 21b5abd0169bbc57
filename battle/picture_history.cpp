/*
 * Keeps saved pictures in a ring, with ages counted back from the newest. A save stores the rows
 * whose version counts moved since the save before it, so reading a row means walking towards
 * older saves until one holds it, with the whole oldest picture as the last resort. Dropping the
 * oldest must therefore merge rows first, while forgetting the newest only moves the index.
 */
#include "battle/picture_history.h"

#include <algorithm>
#include <cstring>

namespace spaceduel {

namespace {

constexpr size_t kRowBytes = kScreenWidth;

}  // namespace

// At least one slot, so that the ring's modulo never divides by 0.
PictureHistory::PictureHistory(size_t count) : ring_(std::max<size_t>(count, 1)) {}

// The second oldest takes the oldest's place: its changed rows go into the
// whole picture.
void PictureHistory::DropOldest() {
    // Needs two saves or more: with 4 kept, age 3 is the oldest and age 2 takes its place. Its row
    // table goes stale, but RowOf never reads the table of the oldest.
    const Saved& next = At(size_ - 2);
    for (int y = 0; y < kScreenHeight; ++y)
        if (next.at[static_cast<size_t>(y)] >= 0)
            std::memcpy(&oldest_[static_cast<size_t>(y) * kRowBytes],
                        &next.rows[static_cast<size_t>(next.at[static_cast<size_t>(y)]) * kRowBytes], kRowBytes);
    --size_;
}

void PictureHistory::Save(const IndexedFrame& picture) {
    const RowVersions& now = picture.Versions();
    const uint8_t* pixels = picture.Pixels().data();
    if (size_ == ring_.size()) {
        if (size_ == 1)
            size_ = 0;
        else
            DropOldest();
    }
    // Taken before newest_ moves on. A full ring has just given up a save, so this one and the
    // slot about to be filled are never the same.
    const Saved* before = size_ > 0 ? &At(0) : nullptr;
    newest_ = (newest_ + 1) % ring_.size();
    Saved& s = ring_[newest_];
    s.rows.clear();
    if (before == nullptr) {
        oldest_.assign(pixels, pixels + kRowBytes * kScreenHeight);
        s.at.fill(-1);
    } else {
        const bool same = before->picture == now.picture && before->versions.size() == now.rows.size();
        int16_t n = 0;
        for (size_t y = 0; y < kScreenHeight; ++y) {
            if (same && before->versions[y] == now.rows[y]) {
                s.at[y] = -1;
                continue;
            }
            // Places count stored rows only: if just rows 3 and 7 changed, they get places 0 and
            // 1.
            s.at[y] = n++;
            s.rows.insert(s.rows.end(), pixels + y * kRowBytes, pixels + (y + 1) * kRowBytes);
        }
    }
    s.picture = now.picture;
    s.versions = now.rows;
    s.drawColour = picture.DrawColour();
    s.fillColour = picture.FillColour();
    s.penX = picture.PenX();
    s.penY = picture.PenY();
    ++size_;
}

void PictureHistory::ForgetNewest(size_t n) {
    // One save is kept: with 3 saved and n = 5, n becomes 2. The ring's size is added below before
    // subtracting because the indices are unsigned.
    n = std::min(n, size_ > 0 ? size_ - 1 : 0);
    newest_ = (newest_ + ring_.size() - n) % ring_.size();
    size_ -= n;
}

const uint8_t* PictureHistory::RowOf(size_t age, int y) {
    for (; age + 1 < size_; ++age) {
        const Saved& s = At(age);
        if (s.at[static_cast<size_t>(y)] >= 0)
            return &s.rows[static_cast<size_t>(s.at[static_cast<size_t>(y)]) * kRowBytes];
    }
    return &oldest_[static_cast<size_t>(y) * kRowBytes];
}

void PictureHistory::PutBack(IndexedFrame& picture) {
    if (size_ == 0) return;
    Saved& s = At(0);
    const bool same = s.picture == picture.Versions().picture && s.versions.size() == picture.Versions().rows.size();
    for (int y = 0; y < kScreenHeight; ++y) {
        const auto row = static_cast<size_t>(y);
        // Equal counts within the same picture mean equal pixels, so the row is left alone.
        if (same && s.versions[row] == picture.Versions().rows[row]) continue;
        picture.PutRow(y, RowOf(0, y));
    }
    // The picture's rows hold the saved ones now, under their new counts: a
    // later save copies only what changes from here.
    s.picture = picture.Versions().picture;
    s.versions = picture.Versions().rows;
    picture.SetDrawColour(s.drawColour);
    picture.SetFillColour(s.fillColour);
    picture.MovePen(s.penX, s.penY);
}

}  // namespace spaceduel
