/*
 * Draws lines, boxes and circles into a 640 x 480 array of palette indices and keeps track of
 * which rows really changed. Plot, Clear and FillBox are the writers: each compares first, and
 * only on a difference bumps the row's count and sets the changed flag. The other shapes go
 * through Plot and so inherit both its clipping and its counting. Copying a frame keeps the row
 * counts but gives the copy a new picture number.
 */
#include "platform/indexed_frame.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace spaceduel {

namespace {

uint64_t NewPictureNumber() {
    static std::atomic<uint64_t> last{0};
    // Numbers start at 1, so the 0 of a default RowVersions matches no real picture. Relaxed order
    // is enough, since the numbers need only be unique.
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

IndexedFrame::Counts::Counts() : versions{NewPictureNumber(), std::vector<uint64_t>(kScreenHeight, 0)} {}

IndexedFrame::Counts::Counts(const Counts& other) : versions{NewPictureNumber(), other.versions.rows} {}

IndexedFrame::Counts& IndexedFrame::Counts::operator=(const Counts& other) {
    // The rows hold the other picture's pixels now, which this one's counts
    // say nothing about.
    if (this != &other) versions = {NewPictureNumber(), other.versions.rows};
    return *this;
}

void IndexedFrame::Clear() {
    for (int y = 0; y < kScreenHeight; ++y) {
        uint8_t* row = &pixels_[static_cast<size_t>(y) * kScreenWidth];
        // A row already blank keeps its count, so clearing an empty picture changes nothing but
        // the pen.
        if (std::all_of(row, row + kScreenWidth, [](uint8_t c) { return c == 0; })) continue;
        std::memset(row, 0, kScreenWidth);
        ++counts_.versions.rows[static_cast<size_t>(y)];
        changed_ = true;
    }
    penX_ = 0;
    penY_ = 0;
}

void IndexedFrame::Plot(int x, int y, int c) {
    if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return;
    uint8_t& p = pixels_[static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(x)];
    if (p == c) return;
    p = static_cast<uint8_t>(c);
    // Goes up once per changed pixel, while FillBox adds one per row, so a count tells whether a
    // row changed, not by how much.
    ++counts_.versions.rows[static_cast<size_t>(y)];
    changed_ = true;
}

void IndexedFrame::FillBox(int x1, int y1, int x2, int y2) {
    const int left = std::max(std::min(x1, x2), 0);
    const int right = std::min(std::max(x1, x2), kScreenWidth - 1);
    const int top = std::max(std::min(y1, y2), 0);
    const int bottom = std::min(std::max(y1, y2), kScreenHeight - 1);
    // Must come before the width is taken: left 650 and right 639 would give -10, a huge number as
    // size_t, and memset would run far past the row.
    if (left > right || top > bottom) return;
    // Whole row spans at once; the picture counts as changed only where a
    // pixel takes a new colour, as with single pixels.
    const auto c = static_cast<uint8_t>(fillColour_);
    const auto width = static_cast<size_t>(right - left + 1);
    for (int y = top; y <= bottom; ++y) {
        uint8_t* row = &pixels_[static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(left)];
        if (std::all_of(row, row + width, [c](uint8_t p) { return p == c; })) continue;
        std::memset(row, c, width);
        ++counts_.versions.rows[static_cast<size_t>(y)];
        changed_ = true;
    }
}

void IndexedFrame::DrawBox(int x1, int y1, int x2, int y2) {
    // Each corner is plotted by two sides; the second time Plot finds the colour already there and
    // counts nothing.
    DrawLine(x1, y1, x2, y1);
    DrawLine(x2, y1, x2, y2);
    DrawLine(x2, y2, x1, y2);
    DrawLine(x1, y2, x1, y1);
}

// Bresenham, both end pixels included.
void IndexedFrame::DrawLine(int x1, int y1, int x2, int y2) {
    const int dx = std::abs(x2 - x1);
    const int dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1;
    const int sy = y1 < y2 ? 1 : -1;
    // dy is kept negative, so err balances the two axes. From (0,0) to (1,3) err starts at -2 and
    // the pixels are (0,0), (0,1), (1,2), (1,3).
    int err = dx + dy;
    int x = x1;
    int y = y1;
    for (;;) {
        Plot(x, y, drawColour_);
        if (x == x2 && y == y2) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void IndexedFrame::MovePen(int x, int y) {
    penX_ = x;
    penY_ = y;
}

void IndexedFrame::DrawPenLine(int x, int y) {
    // The line comes first, as MovePen overwrites its starting point.
    DrawLine(penX_, penY_, x, y);
    MovePen(x, y);
}

// Midpoint circle, eight-way symmetric.
void IndexedFrame::DrawCircle(int cx, int cy, int r) {
    if (r < 0) return;
    int x = 0;
    int y = r;
    // The sign of d decides whether y steps in. For r = 5 it runs -4, -1, 4, 3, giving (0,5),
    // (1,5), (2,5) and (3,4) before x passes y.
    int d = 1 - r;
    while (x <= y) {
        const int pts[8][2] = {{x, y}, {y, x}, {-x, y}, {-y, x}, {x, -y}, {y, -x}, {-x, -y}, {-y, -x}};
        for (const auto& p : pts) Plot(cx + p[0], cy + p[1], drawColour_);
        if (d < 0) {
            d += 2 * x + 3;
        } else {
            d += 2 * (x - y) + 5;
            --y;
        }
        ++x;
    }
}

uint8_t IndexedFrame::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return 0;
    return pixels_[static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(x)];
}

}  // namespace spaceduel
