#pragma once
// The 640 x 480 picture as palette indices, with the drawing primitives every
// backend shares, so the window and the headless frame hold the very same
// pixels for the same calls.

#include <cstdint>
#include <vector>

#include "platform/palette.h"

namespace spaceduel {

// How often each row of a picture has taken new pixels: a row whose count is
// the same at two moments held the same pixels at both, so a copy of the
// picture needs only the rows whose counts moved. Counts are only alike
// within one picture: a copy of a picture, or a picture put in another's
// place, counts under a number of its own.
struct RowVersions {
    uint64_t picture = 0;
    std::vector<uint64_t> rows;
};

// A small drawing lifted from a picture to be laid down again, on this
// picture or another: for each of its pixels whether the drawing set it,
// and to which colour.
struct Stamp {
    static constexpr int kMostSide = 32;
    int width = 0;
    int height = 0;
    uint8_t colour[kMostSide][kMostSide] = {};  // 0 where not set
    uint8_t set[kMostSide][kMostSide] = {};     // 0xFF where set, 0 where the picture below shows
};

class IndexedFrame {
public:
    void Clear();  // every pixel 0, pen at (0, 0)
    void SetDrawColour(int c) { drawColour_ = c & 15; }
    void SetFillColour(int c) { fillColour_ = c & 15; }
    void FillBox(int x1, int y1, int x2, int y2);
    void DrawBox(int x1, int y1, int x2, int y2);
    void DrawLine(int x1, int y1, int x2, int y2);
    void MovePen(int x, int y);
    void DrawPenLine(int x, int y);
    void DrawCircle(int x, int y, int r);
    void SetPixel(int x, int y, int c) { Plot(x, y, c & 15); }

    // The drawing in the box of `width` x `height` pixels (at most
    // Stamp::kMostSide each way) from (left, top): its pixels that are not
    // `background`, drawn over a box of that colour. Pixels beyond the
    // picture were not set.
    Stamp TakeStamp(int left, int top, int width, int height, int background) const;
    // Lays the stamp's set pixels down with its top left at (left, top),
    // clipped at the edges, as if they were drawn one by one.
    void DrawStamp(int left, int top, const Stamp& stamp);
    // FillBox over the stamp's box in the fill colour, then DrawStamp, in one
    // pass: a row counts as changed only where its pixels end up different.
    void DrawStampOverFill(int left, int top, const Stamp& stamp);

    int DrawColour() const { return drawColour_; }
    int FillColour() const { return fillColour_; }
    int PenX() const { return penX_; }
    int PenY() const { return penY_; }
    uint8_t PixelAt(int x, int y) const;
    const std::vector<uint8_t>& Pixels() const { return pixels_; }

    // Set whenever a pixel takes a new value; drawing a pixel over itself
    // leaves it alone, so a redraw of the same picture asks for no repaint.
    bool Changed() const { return changed_; }
    void MarkSeen() { changed_ = false; }
    // The picture is another than was seen, as after a saved one was put
    // back in its place.
    void MarkUnseen() { changed_ = true; }
    const RowVersions& Versions() const { return counts_.versions; }

    // Row `y` laid down whole from `pixels` (kScreenWidth of them), as when a
    // saved picture is put back: counted as changed only where it differs.
    void PutRow(int y, const uint8_t* pixels);
    // The two pictures change places, each keeping its counts under its own
    // number: neither needs a whole repaint or a whole copy afterwards.
    void Swap(IndexedFrame& other) noexcept;

private:
    void Plot(int x, int y, int c);
    // The same inside the picture, where the caller has made sure of it.
    void PlotInside(int x, int y, uint8_t c);
    // Pixels left to right of one row, clipped; the row counts one change
    // however many of its pixels take a new colour.
    void Span(int y, int left, int right, uint8_t c);
    void SpanInside(int y, int left, int right, uint8_t c);
    template <bool kInside>
    void Bresenham(int x1, int y1, int x2, int y2);
    template <bool kInside>
    void CircleSpans(int cx, int cy, int r);
    // DrawStamp, over a fill of the fill colour where `kFilled`.
    template <bool kFilled>
    void LayStamp(int left, int top, const Stamp& stamp);

    std::vector<uint8_t> pixels_ = std::vector<uint8_t>(kScreenWidth * kScreenHeight, 0);
    int drawColour_ = 15;
    int fillColour_ = 15;
    int penX_ = 0;
    int penY_ = 0;
    bool changed_ = false;

    // The row counts, under a number that a copy of the picture, or one put
    // in its place, does not take over: it gets a new one.
    struct Counts {
        RowVersions versions;
        Counts();
        Counts(const Counts& other);
        Counts& operator=(const Counts& other);
    };
    Counts counts_;
};

}  // namespace spaceduel
