/*
 * Paints the pause sign, the speaker's sign and a message into one transparent surface that is
 * later blended over the game's picture. Each call starts from a cleared surface and draws in that
 * order, so a later layer replaces what it overlaps. Along the way it gathers one rectangle round
 * all it drew. SdlWindow::Send widens its partial updates to that rectangle, so anything drawn
 * outside it could go stale on the screen.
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
// Both tables must keep this shape, since the drawing loop indexes them by these two bounds.
constexpr int kSignRows = 10;
constexpr int kSignColumns = 16;
constexpr int kSignCell = 3;    // logical pixels a cell
constexpr int kSignMargin = 8;  // from the picture's top right corner, and inside the sign's box

// SDL_FillRect writes the alpha as given and does not blend, so overlapping fills do not add up.
void Fill(SDL_Surface* s, SDL_Rect r, Uint8 red, Uint8 green, Uint8 blue, Uint8 alpha) {
    SDL_FillRect(s, &r, SDL_MapRGBA(s->format, red, green, blue, alpha));
}

SDL_Rect Union(SDL_Rect a, SDL_Rect b) {
    // Zero width means nothing was drawn yet; the new box then stands alone.
    if (a.w <= 0) return b;
    SDL_Rect u;
    SDL_UnionRect(&a, &b, &u);
    return u;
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
        // On the 640 x 480 picture the bars start at x 296 and 328, y 212.
        const int left = (kScreenWidth - 2 * kBarWidth - kGap) / 2;
        const int top = (kScreenHeight - kBarHeight) / 2;
        Fill(overlay, {left, top, kBarWidth, kBarHeight}, 255, 255, 255, 255);
        Fill(overlay, {left + kBarWidth + kGap, top, kBarWidth, kBarHeight}, 255, 255, 255, 255);
        covered = whole;
    }
    if (state.sound != SoundSign::None) {
        const char* const* sign = state.sound == SoundSign::Off ? kSpeakerOff : kSpeakerOn;
        const int boxWidth = kSignColumns * kSignCell + 2 * kSignMargin;
        const int boxHeight = kSignRows * kSignCell + 2 * kSignMargin;
        // 48 + 16 by 30 + 16 gives a box of 64 x 46, at x 568, y 8.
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
    // A message of another size, empty included, is skipped, which keeps the indexing below in
    // range.
    if (state.message.size() == static_cast<size_t>(kScreenWidth) * kScreenHeight) {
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
        // A message with no lit pixel leaves bottom at -1 and draws nothing.
        if (bottom >= 0) {
            // Eight rows of margin above and below, clipped to the picture: lit rows 200 to 220
            // give y 192 and height 37.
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
