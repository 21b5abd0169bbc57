#include "platform/indexed_frame.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace spaceduel {

namespace {

uint64_t NewPictureNumber() {
    static std::atomic<uint64_t> last{0};
    // Numbers start at 1, so the 0 of a default RowVersions matches no real picture. Relaxed order
    // is enough, since the numbers need only be unique.
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

bool Inside(int x, int y) { return x >= 0 && y >= 0 && x < kScreenWidth && y < kScreenHeight; }

// Whether the n bytes from p are all c, looked at eight at a time: a row
// drawn over itself (the gauges every tick, a black picture cleared) costs
// a few comparisons, not one a pixel.
bool AllOf(const uint8_t* p, size_t n, uint8_t c) {
    const uint64_t eight = 0x0101010101010101ULL * c;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word != eight) return false;
    }
    for (; i < n; ++i)
        if (p[i] != c) return false;
    return true;
}

// A stamp row as the eight-pixel words it is laid down in, and which of
// their bytes lie within the stamp's width.
constexpr int kStampWords = Stamp::kMostSide / 8;
using StampWords = uint64_t[kStampWords];

void WidthWords(int width, StampWords& words) {
    uint8_t bytes[Stamp::kMostSide] = {};
    std::memset(bytes, 0xFF, static_cast<size_t>(width));
    std::memcpy(words, bytes, sizeof words);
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
        if (AllOf(row, kScreenWidth, 0)) continue;
        std::memset(row, 0, kScreenWidth);
        ++counts_.versions.rows[static_cast<size_t>(y)];
        changed_ = true;
    }
    penX_ = 0;
    penY_ = 0;
}

void IndexedFrame::PutRow(int y, const uint8_t* pixels) {
    if (y < 0 || y >= kScreenHeight) return;
    uint8_t* row = &pixels_[static_cast<size_t>(y) * kScreenWidth];
    if (std::memcmp(row, pixels, kScreenWidth) == 0) return;
    std::memcpy(row, pixels, kScreenWidth);
    ++counts_.versions.rows[static_cast<size_t>(y)];
    changed_ = true;
}

void IndexedFrame::Swap(IndexedFrame& other) noexcept {
    std::swap(pixels_, other.pixels_);
    std::swap(drawColour_, other.drawColour_);
    std::swap(fillColour_, other.fillColour_);
    std::swap(penX_, other.penX_);
    std::swap(penY_, other.penY_);
    std::swap(changed_, other.changed_);
    std::swap(counts_.versions.picture, other.counts_.versions.picture);
    counts_.versions.rows.swap(other.counts_.versions.rows);
}

void IndexedFrame::Plot(int x, int y, int c) {
    if (Inside(x, y)) PlotInside(x, y, static_cast<uint8_t>(c));
}

void IndexedFrame::PlotInside(int x, int y, uint8_t c) {
    uint8_t& p = pixels_[static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(x)];
    if (p == c) return;
    p = c;
    ++counts_.versions.rows[static_cast<size_t>(y)];
    changed_ = true;
}

void IndexedFrame::Span(int y, int left, int right, uint8_t c) {
    if (y < 0 || y >= kScreenHeight) return;
    left = std::max(left, 0);
    right = std::min(right, kScreenWidth - 1);
    if (left <= right) SpanInside(y, left, right, c);
}

void IndexedFrame::SpanInside(int y, int left, int right, uint8_t c) {
    uint8_t* p = &pixels_[static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(left)];
    const auto width = static_cast<size_t>(right - left + 1);
    bool changed = false;
    if (width >= 16) {
        changed = !AllOf(p, width, c);
        if (changed) std::memset(p, c, width);
    } else {
        // The few pixels of a ring's row or a short stroke: writing them
        // all is cheaper than asking first.
        for (size_t i = 0; i < width; ++i) {
            changed |= p[i] != c;
            p[i] = c;
        }
    }
    if (!changed) return;
    ++counts_.versions.rows[static_cast<size_t>(y)];
    changed_ = true;
}

void IndexedFrame::FillBox(int x1, int y1, int x2, int y2) {
    const int left = std::max(std::min(x1, x2), 0);
    const int right = std::min(std::max(x1, x2), kScreenWidth - 1);
    const int top = std::max(std::min(y1, y2), 0);
    const int bottom = std::min(std::max(y1, y2), kScreenHeight - 1);
    if (left > right || top > bottom) return;
    // Whole row spans at once; the picture counts as changed only where a
    // pixel takes a new colour, as with single pixels.
    const auto c = static_cast<uint8_t>(fillColour_);
    const auto width = static_cast<size_t>(right - left + 1);
    const uint64_t eight = 0x0101010101010101ULL * c;
    for (int y = top; y <= bottom; ++y) {
        uint8_t* row = &pixels_[static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(left)];
        if (width >= 8 && width <= 32) {
            // A ship's square and the like: the row in a few words, the last
            // one ending at the row's end, over the one before it if need be.
            const size_t last = width - 8;
            uint64_t words[4];
            std::memcpy(&words[0], row, 8);
            std::memcpy(&words[1], row + std::min<size_t>(8, last), 8);
            std::memcpy(&words[2], row + std::min<size_t>(16, last), 8);
            std::memcpy(&words[3], row + last, 8);
            if (((words[0] ^ eight) | (words[1] ^ eight) | (words[2] ^ eight) | (words[3] ^ eight)) == 0) continue;
            std::memcpy(row, &eight, 8);
            std::memcpy(row + std::min<size_t>(8, last), &eight, 8);
            std::memcpy(row + std::min<size_t>(16, last), &eight, 8);
            std::memcpy(row + last, &eight, 8);
        } else {
            if (AllOf(row, width, c)) continue;
            std::memset(row, c, width);
        }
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

// A level or upright line is a run of pixels; any other is Bresenham's,
// both end pixels included. A line between two pixels of the picture stays
// inside it, so only a line with an end outside asks after every pixel.
void IndexedFrame::DrawLine(int x1, int y1, int x2, int y2) {
    const auto c = static_cast<uint8_t>(drawColour_);
    if (y1 == y2) {
        Span(y1, std::min(x1, x2), std::max(x1, x2), c);
    } else if (x1 == x2) {
        if (x1 < 0 || x1 >= kScreenWidth) return;
        const int bottom = std::min(std::max(y1, y2), kScreenHeight - 1);
        for (int y = std::max(std::min(y1, y2), 0); y <= bottom; ++y) PlotInside(x1, y, c);
    } else if (Inside(x1, y1) && Inside(x2, y2)) {
        Bresenham<true>(x1, y1, x2, y2);
    } else {
        Bresenham<false>(x1, y1, x2, y2);
    }
}

template <bool kInside>
void IndexedFrame::Bresenham(int x1, int y1, int x2, int y2) {
    const auto c = static_cast<uint8_t>(drawColour_);
    const int dx = std::abs(x2 - x1);
    const int dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1;
    const int sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    int x = x1;
    int y = y1;
    for (;;) {
        if constexpr (kInside) {
            PlotInside(x, y, c);
        } else {
            Plot(x, y, c);
        }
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

// Midpoint circle, eight-way symmetric. A ring wholly on the picture is
// drawn without asking after its pixels.
void IndexedFrame::DrawCircle(int cx, int cy, int r) {
    if (r < 0) return;
    if (cx - r >= 0 && cy - r >= 0 && cx + r < kScreenWidth && cy + r < kScreenHeight) {
        CircleSpans<true>(cx, cy, r);
    } else {
        CircleSpans<false>(cx, cy, r);
    }
}

// The octants near the top and bottom give runs along their rows, drawn as
// runs once the row is done; the octants at the sides give a pixel a row.
template <bool kInside>
void IndexedFrame::CircleSpans(int cx, int cy, int r) {
    const auto c = static_cast<uint8_t>(drawColour_);
    auto pixel = [&](int x, int y) {
        if constexpr (kInside) {
            PlotInside(x, y, c);
        } else {
            Plot(x, y, c);
        }
    };
    auto span = [&](int y, int left, int right) {
        if constexpr (kInside) {
            SpanInside(y, left, right, c);
        } else {
            Span(y, left, right, c);
        }
    };
    int x = 0;
    int y = r;
    int d = 1 - r;
    int runStart = 0;  // the first x of the run on rows cy - y and cy + y
    while (x <= y) {
        const int row = y;
        pixel(cx + y, cy + x);
        pixel(cx - y, cy + x);
        pixel(cx + y, cy - x);
        pixel(cx - y, cy - x);
        if (d < 0) {
            d += 2 * x + 3;
        } else {
            d += 2 * (x - y) + 5;
            --y;
        }
        ++x;
        if (y != row || x > y) {
            span(cy + row, cx + runStart, cx + x - 1);
            span(cy + row, cx - x + 1, cx - runStart);
            span(cy - row, cx + runStart, cx + x - 1);
            span(cy - row, cx - x + 1, cx - runStart);
            runStart = x;
        }
    }
}

Stamp IndexedFrame::TakeStamp(int left, int top, int width, int height, int background) const {
    Stamp stamp;
    stamp.width = std::clamp(width, 0, Stamp::kMostSide);
    stamp.height = std::clamp(height, 0, Stamp::kMostSide);
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    const uint64_t backgroundWords = 0x0101010101010101ULL * static_cast<uint8_t>(background);
    StampWords box;
    WidthWords(stamp.width, box);
    const bool wholeRows = left >= 0 && left + Stamp::kMostSide <= kScreenWidth;
    const int firstX = std::max(left, 0), lastX = std::min(left + stamp.width, kScreenWidth) - 1;
    for (int sy = 0; sy < stamp.height; ++sy) {
        const int y = top + sy;
        if (y < 0 || y >= kScreenHeight) continue;
        const uint8_t* row = &pixels_[static_cast<size_t>(y) * kScreenWidth];
        if (wholeRows) {
            // Eight pixels at a time: a byte of the word that differs from
            // the background gets its top bit set, then becomes 0xFF.
            StampWords words, set, colour;
            std::memcpy(words, row + left, sizeof words);
            for (int i = 0; i < kStampWords; ++i) {
                const uint64_t differs = words[i] ^ backgroundWords;
                const uint64_t topBits = (((differs & kLow7) + kLow7) | differs) & ~kLow7;
                set[i] = (topBits >> 7) * 0xFF & box[i];
                colour[i] = words[i] & set[i];
            }
            std::memcpy(stamp.set[sy], set, sizeof set);
            std::memcpy(stamp.colour[sy], colour, sizeof colour);
            continue;
        }
        for (int x = firstX; x <= lastX; ++x) {
            if (row[x] == background) continue;
            stamp.colour[sy][x - left] = row[x];
            stamp.set[sy][x - left] = 0xFF;
        }
    }
    return stamp;
}

void IndexedFrame::DrawStamp(int left, int top, const Stamp& stamp) { LayStamp<false>(left, top, stamp); }

void IndexedFrame::DrawStampOverFill(int left, int top, const Stamp& stamp) { LayStamp<true>(left, top, stamp); }

template <bool kFilled>
void IndexedFrame::LayStamp(int left, int top, const Stamp& stamp) {
    // Where a whole stamp row fits on its picture row it is laid down eight
    // pixels at a time: the pixels it covers but does not set take the fill
    // colour (over a fill) or are written back as they were.
    const auto fill = static_cast<uint8_t>(fillColour_);
    const bool wholeRows = left >= 0 && left + Stamp::kMostSide <= kScreenWidth;
    StampWords box, fillWords;
    WidthWords(stamp.width, box);
    for (int i = 0; i < kStampWords; ++i) fillWords[i] = kFilled ? box[i] & (0x0101010101010101ULL * fill) : 0;
    for (int sy = 0; sy < stamp.height; ++sy) {
        const int y = top + sy;
        if (y < 0 || y >= kScreenHeight) continue;
        uint8_t* row = &pixels_[static_cast<size_t>(y) * kScreenWidth];
        bool changed = false;
        if (wholeRows) {
            StampWords was, colour, set, now;
            std::memcpy(was, row + left, sizeof was);
            std::memcpy(colour, stamp.colour[sy], sizeof colour);
            std::memcpy(set, stamp.set[sy], sizeof set);
            uint64_t moved = 0;
            for (int i = 0; i < kStampWords; ++i) {
                const uint64_t laid = set[i] & box[i];
                const uint64_t covered = kFilled ? box[i] : laid;
                now[i] = (was[i] & ~covered) | (fillWords[i] & ~laid) | (colour[i] & laid);
                moved |= now[i] ^ was[i];
            }
            changed = moved != 0;
            if (changed) std::memcpy(row + left, now, sizeof now);
        } else {
            for (int sx = 0; sx < stamp.width; ++sx) {
                const int x = left + sx;
                if (x < 0 || x >= kScreenWidth || (stamp.set[sy][sx] == 0 && !kFilled)) continue;
                const uint8_t c = stamp.set[sy][sx] != 0 ? stamp.colour[sy][sx] : fill;
                changed |= row[x] != c;
                row[x] = c;
            }
        }
        if (!changed) continue;
        ++counts_.versions.rows[static_cast<size_t>(y)];
        changed_ = true;
    }
}

uint8_t IndexedFrame::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return 0;
    return pixels_[static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(x)];
}

}  // namespace spaceduel
