#include "platform/headless/headless_platform.h"

#include <utility>

#include "platform/palette.h"
#include "platform/screen.h"

namespace spaceduel {

HeadlessPlatform::HeadlessPlatform(std::vector<ScriptedKey> keys, std::optional<int64_t> untilPoll)
    : keys_(std::move(keys)), untilPoll_(untilPoll) {}

void HeadlessPlatform::OpenScreen() {
    screenOpen_ = true;
    backdrop_ = 0;
}

void HeadlessPlatform::CloseScreen() { screenOpen_ = false; }

bool HeadlessPlatform::KeyWaitingAt(int64_t poll) {
    if (untilPoll_) {
        if (poll > *untilPoll_) throw RunStopped{RunStopped::Reason::PollLimit};
    } else if (nextKey_ >= keys_.size()) {
        throw RunStopped{RunStopped::Reason::KeysUsedUp};
    }
    return nextKey_ < keys_.size() && keys_[nextKey_].poll <= poll;
}

uint8_t HeadlessPlatform::NextKey() {
    if (nextKey_ >= keys_.size()) throw RunStopped{RunStopped::Reason::KeysUsedUp};
    return keys_[nextKey_++].code;
}

void HeadlessPlatform::PushKeys(std::initializer_list<uint8_t> codes, int64_t poll) {
    for (uint8_t c : codes) keys_.push_back({poll, c});
}

void HeadlessPlatform::ToneOn(int hz) {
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

uint8_t HeadlessPlatform::ShownColour(int x, int y) const {
    const uint8_t c = Screen().PixelAt(x, y);
    return c == 0 ? static_cast<uint8_t>(backdrop_) : c;
}

std::vector<uint8_t> HeadlessPlatform::ShownRgb() const {
    std::vector<uint8_t> rgb;
    const std::vector<uint8_t>& pixels = Screen().Pixels();
    rgb.reserve(pixels.size() * 3);
    for (uint8_t c : pixels) {
        const uint32_t v = kPalette[c == 0 ? backdrop_ : c];
        rgb.push_back(static_cast<uint8_t>(v >> 16));
        rgb.push_back(static_cast<uint8_t>(v >> 8));
        rgb.push_back(static_cast<uint8_t>(v));
    }
    return rgb;
}

}  // namespace spaceduel
