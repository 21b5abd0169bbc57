/*
 * Paints the pause's dimming and bars, the speaker's sign, the other signs and the message onto
 * one surface, in that order. SDL_FillRect replaces pixels, alpha included, instead of blending
 * them, so where two layers meet the later one wins. Each layer adds its rectangle to a running
 * union, which becomes the result. The signs and the message arrive as masks of one byte a pixel,
 * nonzero for lit, and a mask of another size is passed over.
 */
#include "platform/sdl/window_overlay.h"

#include <algorithm>
#include <cstddef>

#include "platform/palette.h"

namespace spaceduel {

namespace {

// The speaker's signs, one character a cell.
constexpr const char* kSpeakerOff[] = {
    ".....#..........",  //
    "....##..........",  //
    "...###..#....#..",  //
    "######...#..#...",  //
    "######....##....",  //
    "######....##....",  //
    "######...#..#...",  //
    "...###..#....#..",  //
    "....##..........",  //
    ".....#..........",  //
};
constexpr const char* kSpeakerOn[] = {
    ".....#.......#..",  //
    "....##...#....#.",  //
    "...###....#...#.",  //
    "######....#....#",  //
    "######....#....#",  //
    "######....#....#",  //
    "######....#....#",  //
    "...###....#...#.",  //
    "....##...#....#.",  //
    ".....#.......#..",  //
};
// The drawing loop reads this many rows and characters from whichever table is chosen, so both
// tables must keep this shape.
constexpr int kSignRows = 10;
constexpr int kSignColumns = 16;
constexpr int kSignCell = 3;    // logical pixels a cell
constexpr int kSignMargin = 8;  // from the picture's top right corner, and inside the sign's box

void Fill(SDL_Surface* s, SDL_Rect r, Uint8 red, Uint8 green, Uint8 blue, Uint8 alpha) {
    SDL_FillRect(s, &r, SDL_MapRGBA(s->format, red, green, blue, alpha));
}

// A rectangle without width counts as nothing, so the {0, 0, 0, 0} a caller starts from does not
// stretch the result to the top left corner.
SDL_Rect Union(SDL_Rect a, SDL_Rect b) {
    if (a.w <= 0) return b;
    if (b.w <= 0) return a;
    SDL_Rect u;
    SDL_UnionRect(&a, &b, &u);
    return u;
}

constexpr size_t kMaskSize = static_cast<size_t>(kScreenWidth) * kScreenHeight;
// Lit pixels this close, across or down, are one sign's, on one box.
constexpr int kSignGap = 16;
// Kept under half of kSignGap so that no box overwrites a neighbour's white pixels: with one run
// ending at column 100 and the next starting at 117, the boxes stop at 105 and start at 112.
constexpr int kSignBoxMargin = 5;

bool Lit(const std::vector<uint8_t>& mask, int x, int y) {
    return mask[static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(x)] != 0;
}

// Each sign of `mask` white on a dark box of its own: the lit rows in bands,
// each band's lit columns in runs, both split where nothing is lit for a gap.
SDL_Rect DrawSigns(SDL_Surface* overlay, const std::vector<uint8_t>& mask) {
    SDL_Rect covered{0, 0, 0, 0};
    auto rowLit = [&mask](int y) {
        for (int x = 0; x < kScreenWidth; ++x)
            if (Lit(mask, x, y)) return true;
        return false;
    };
    for (int top = 0; top < kScreenHeight; ++top) {
        if (!rowLit(top)) continue;
        int bottom = top;
        // The limit moves with bottom, so the gap counts from the last lit row: after row 100 a
        // lit row 116 joins the band, while 117 would start another.
        for (int y = top + 1; y < kScreenHeight && y <= bottom + kSignGap; ++y)
            if (rowLit(y)) bottom = y;
        std::vector<bool> column(kScreenWidth, false);
        for (int y = top; y <= bottom; ++y)
            for (int x = 0; x < kScreenWidth; ++x)
                if (Lit(mask, x, y)) column[static_cast<size_t>(x)] = true;
        for (int left = 0; left < kScreenWidth; ++left) {
            if (!column[static_cast<size_t>(left)]) continue;
            int right = left;
            for (int x = left + 1; x < kScreenWidth && x <= right + kSignGap; ++x)
                if (column[static_cast<size_t>(x)]) right = x;
            // right and bottom are inclusive, hence the + 1, and the box is cut at the picture's
            // edges: a run from column 2 to 20 gives x0 = 0 and a width of 26.
            const int x0 = std::max(0, left - kSignBoxMargin), y0 = std::max(0, top - kSignBoxMargin);
            const SDL_Rect box{x0, y0, std::min(kScreenWidth, right + kSignBoxMargin + 1) - x0,
                               std::min(kScreenHeight, bottom + kSignBoxMargin + 1) - y0};
            Fill(overlay, box, 0, 0, 0, 200);
            for (int y = top; y <= bottom; ++y)
                for (int x = left; x <= right; ++x)
                    if (Lit(mask, x, y)) Fill(overlay, {x, y, 1, 1}, 255, 255, 255, 255);
            covered = Union(covered, box);
            left = right;
        }
        top = bottom;
    }
    return covered;
}

}  // namespace

SDL_Rect DrawOverlay(SDL_Surface* overlay, const OverlayState& state) {
    SDL_FillRect(overlay, nullptr, SDL_MapRGBA(overlay->format, 0, 0, 0, 0));
    SDL_Rect covered{0, 0, 0, 0};
    if (state.paused) {
        // The picture dimmed, and two upright bars in its middle.
        const SDL_Rect whole{0, 0, kScreenWidth, kScreenHeight};
        Fill(overlay, whole, 0, 0, 0, 150);
        constexpr int kBarWidth = 16, kBarHeight = 56, kGap = 16;
        // Centres the bars together with their gap: (640 - 32 - 16) / 2 = 296, so they start at
        // 296 and 328, and the second ends 296 short of the right edge.
        const int left = (kScreenWidth - 2 * kBarWidth - kGap) / 2;
        const int top = (kScreenHeight - kBarHeight) / 2;
        Fill(overlay, {left, top, kBarWidth, kBarHeight}, 255, 255, 255, 255);
        Fill(overlay, {left + kBarWidth + kGap, top, kBarWidth, kBarHeight}, 255, 255, 255, 255);
        covered = whole;
    }
    if (state.sound != SoundSign::None) {
        const char* const* sign = state.sound == SoundSign::Off ? kSpeakerOff : kSpeakerOn;
        // The box is 48 + 16 = 64 wide and 30 + 16 = 46 high, which puts its left edge at 640 - 8
        // - 64 = 568.
        const int boxWidth = kSignColumns * kSignCell + 2 * kSignMargin;
        const int boxHeight = kSignRows * kSignCell + 2 * kSignMargin;
        const SDL_Rect box{kScreenWidth - kSignMargin - boxWidth, kSignMargin, boxWidth, boxHeight};
        Fill(overlay, box, 0, 0, 0, 200);
        for (int row = 0; row < kSignRows; ++row) {
            for (int column = 0; column < kSignColumns; ++column) {
                if (sign[row][column] != '#') continue;
                Fill(overlay,
                     {box.x + kSignMargin + column * kSignCell, box.y + kSignMargin + row * kSignCell, kSignCell,
                      kSignCell},
                     255, 255, 255, 255);
            }
        }
        covered = Union(covered, box);
    }
    if (state.signs.size() == kMaskSize) covered = Union(covered, DrawSigns(overlay, state.signs));
    if (state.message.size() == kMaskSize) {
        // A dark band across the rows the message lights, and the message
        // on it in white.
        int top = kScreenHeight, bottom = -1;
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                if (state.message[static_cast<size_t>(y) * kScreenWidth + x] == 0) continue;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                break;
            }
        }
        // bottom is still -1 when the mask has no lit pixel, and then no band is drawn or counted.
        if (bottom >= 0) {
            // Eight rows of margin above and below, cut at the picture's edges: lit rows 200 to
            // 220 give y = 192 and a height of 229 - 192 = 37.
            const SDL_Rect band{0, std::max(0, top - 8), kScreenWidth,
                                std::min(kScreenHeight, bottom + 9) - std::max(0, top - 8)};
            Fill(overlay, band, 0, 0, 0, 220);
            for (int y = top; y <= bottom; ++y) {
                for (int x = 0; x < kScreenWidth; ++x) {
                    if (state.message[static_cast<size_t>(y) * kScreenWidth + x] != 0)
                        Fill(overlay, {x, y, 1, 1}, 255, 255, 255, 255);
                }
            }
            covered = Union(covered, band);
        }
    }
    return covered;
}

}  // namespace spaceduel
