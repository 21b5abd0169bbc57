/*
 * Drawing calls write palette indices into a frame in memory, and each shape reaches it through
 * Plot, which drops pixels off the screen. Key reads walk a scripted list: KeyWaiting advances the
 * poll count that decides when a key is due, and both key reads end a run by throwing RunStopped.
 * Only WaitMs moves the clock that stamps the tone log, so the same calls always give the same
 * log.
 */
#include "platform/headless_platform.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace spaceduel {

HeadlessPlatform::HeadlessPlatform(std::vector<ScriptedKey> keys, std::optional<int64_t> untilPoll)
    : keys_(std::move(keys)), untilPoll_(untilPoll) {}

void HeadlessPlatform::OpenScreen() {
    screenOpen_ = true;
    std::fill(frame_.begin(), frame_.end(), 0);
    backdrop_ = 0;
}

void HeadlessPlatform::CloseScreen() { screenOpen_ = false; }

void HeadlessPlatform::ClearScreen() {
    std::fill(frame_.begin(), frame_.end(), 0);
    penX_ = 0;
    penY_ = 0;
}

void HeadlessPlatform::Plot(int x, int y, int c) {
    if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return;
    frame_[static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(x)] = static_cast<uint8_t>(c);
}

void HeadlessPlatform::FillBox(int x1, int y1, int x2, int y2) {
    // The corners may come in any order. A box wholly off the screen leaves an empty range: x from
    // 650 to 700 gives left 650 and right 639, so nothing is drawn.
    const int left = std::max(std::min(x1, x2), 0);
    const int right = std::min(std::max(x1, x2), kScreenWidth - 1);
    const int top = std::max(std::min(y1, y2), 0);
    const int bottom = std::min(std::max(y1, y2), kScreenHeight - 1);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) Plot(x, y, fillColour_);
}

void HeadlessPlatform::DrawBox(int x1, int y1, int x2, int y2) {
    DrawLine(x1, y1, x2, y1);
    DrawLine(x2, y1, x2, y2);
    DrawLine(x2, y2, x1, y2);
    DrawLine(x1, y2, x1, y1);
}

// Bresenham, both end pixels included.
void HeadlessPlatform::DrawLine(int x1, int y1, int x2, int y2) {
    const int dx = std::abs(x2 - x1);
    const int dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1;
    const int sy = y1 < y2 ? 1 : -1;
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

void HeadlessPlatform::MovePen(int x, int y) {
    penX_ = x;
    penY_ = y;
}

void HeadlessPlatform::DrawPenLine(int x, int y) {
    DrawLine(penX_, penY_, x, y);
    MovePen(x, y);
}

// Midpoint circle, eight-way symmetric.
void HeadlessPlatform::DrawCircle(int cx, int cy, int r) {
    if (r < 0) return;
    int x = 0;
    int y = r;
    // For r = 3, d runs -2, 1, 2 and the loop plots (0,3), (1,3) and (2,2) with their mirrors
    // before x passes y.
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

void HeadlessPlatform::SetPixel(int x, int y, int c) { Plot(x, y, c & 15); }

bool HeadlessPlatform::KeyWaiting() {
    // Under a poll limit, running out of keys does not stop the polling: a limit of 100 lets 100
    // calls return and the next one throws.
    if (untilPoll_) {
        if (polls_ >= *untilPoll_) throw RunStopped{RunStopped::Reason::PollLimit};
    } else if (nextKey_ >= keys_.size()) {
        throw RunStopped{RunStopped::Reason::KeysUsedUp};
    }
    // Counted before the test, so the first call is poll 1. Only the front key is looked at; one
    // behind it waits even if its own poll has come.
    ++polls_;
    return nextKey_ < keys_.size() && keys_[nextKey_].poll <= polls_;
}

uint8_t HeadlessPlatform::WaitKey() {
    // Takes the next key whatever its poll. An empty script could never satisfy a blocking read,
    // so it ends the run, poll limit or not.
    if (nextKey_ >= keys_.size()) throw RunStopped{RunStopped::Reason::KeysUsedUp};
    return keys_[nextKey_++].code;
}

void HeadlessPlatform::PushKeys(std::initializer_list<uint8_t> codes, int64_t poll) {
    for (uint8_t c : codes) keys_.push_back({poll, c});
}

void HeadlessPlatform::ToneOn(int hz) {
    // A pitch this low is dropped whole: nothing is logged and a tone already sounding goes on.
    if (hz <= 18) return;
    toneHz_ = hz;
    toneLog_.push_back({nowMs_, hz});
}

void HeadlessPlatform::ToneOff() {
    toneHz_ = 0;
    toneLog_.push_back({nowMs_, 0});
}

void HeadlessPlatform::WaitMs(int ms) {
    if (ms > 0) nowMs_ += ms;
}

uint8_t HeadlessPlatform::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return 0;
    return frame_[static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(x)];
}

uint8_t HeadlessPlatform::ShownColour(int x, int y) const {
    const uint8_t c = PixelAt(x, y);
    // PixelAt gives 0 outside the screen, so points there show the backdrop too.
    return c == 0 ? static_cast<uint8_t>(backdrop_) : c;
}

std::vector<uint8_t> HeadlessPlatform::ShownRgb() const {
    std::vector<uint8_t> rgb;
    rgb.reserve(frame_.size() * 3);
    for (uint8_t c : frame_) {
        const uint32_t v = kPalette[c == 0 ? backdrop_ : c];
        rgb.push_back(static_cast<uint8_t>(v >> 16));
        rgb.push_back(static_cast<uint8_t>(v >> 8));
        rgb.push_back(static_cast<uint8_t>(v));
    }
    return rgb;
}

}  // namespace spaceduel
