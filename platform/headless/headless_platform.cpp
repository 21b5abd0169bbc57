#include "platform/headless/headless_platform.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/screen.h"
#include "platform/shown_rgb.h"

namespace spaceduel {

HeadlessPlatform::HeadlessPlatform(std::vector<ScriptedKey> keys, std::optional<int64_t> untilPoll)
    : keys_(std::move(keys)), untilPoll_(untilPoll) {}

// Keeps only a pointer to the script, which must outlive this platform.
HeadlessPlatform::HeadlessPlatform(KeyScriptReader& script, std::optional<int64_t> untilPoll)
    : script_(&script), untilPoll_(untilPoll) {}

void HeadlessPlatform::OpenScreen() {
    screenOpen_ = true;
    backdrop_ = 0;
}

void HeadlessPlatform::CloseScreen() { screenOpen_ = false; }

// Script keys come first, and the list is used once the script has none left. A pointer into the
// list is valid only until PushKeys adds to it.
const ScriptedKey* HeadlessPlatform::Upcoming() {
    if (script_ != nullptr) {
        if (const ScriptedKey* key = script_->Peek()) return key;
        // A bad line ends the run at once: nothing after it is played.
        if (script_->Fault()) throw RunStopped{RunStopped::Reason::ScriptFault};
    }
    return nextKey_ < keys_.size() ? &keys_[nextKey_] : nullptr;
}

// Must choose between script and list as Upcoming does, or it would consume a different key from
// the one read.
void HeadlessPlatform::TakeUpcoming() {
    if (script_ != nullptr && script_->Peek() != nullptr) {
        script_->Take();
    } else {
        ++nextKey_;
    }
}

// A recording's end line, once its keys are used up, stops the run where
// the player's run ended, as a poll limit would.
std::optional<int64_t> HeadlessPlatform::StopPoll(const ScriptedKey* next) const {
    if (untilPoll_) return untilPoll_;
    if (next == nullptr && script_ != nullptr && script_->EndPolls() >= 0) return script_->EndPolls();
    return std::nullopt;
}

bool HeadlessPlatform::KeyWaitingAt(int64_t poll) {
    if (untilPoll_ && poll > *untilPoll_) throw RunStopped{RunStopped::Reason::PollLimit};
    const ScriptedKey* next = Upcoming();
    const std::optional<int64_t> stop = StopPoll(next);
    if (stop && poll > *stop) throw RunStopped{RunStopped::Reason::PollLimit};
    if (!stop && next == nullptr) throw RunStopped{RunStopped::Reason::KeysUsedUp};
    return next != nullptr && next->poll <= poll;
}

// The polls before the next code's poll, and none past the poll limit; none
// at all where the next poll may stop the run or meet a bad line. (The
// caller takes no more than it asked for.)
int64_t HeadlessPlatform::QuietPolls(int64_t) {
    const int64_t next = Polls() + 1;
    const ScriptedKey* key = nullptr;
    if (script_ != nullptr) {
        key = script_->Peek();
        if (key == nullptr && script_->Fault()) return 0;
    }
    if (key == nullptr && nextKey_ < keys_.size()) key = &keys_[nextKey_];
    const std::optional<int64_t> stop = StopPoll(key);
    const int64_t quiet = stop ? *stop - Polls() : std::numeric_limits<int64_t>::max();
    if (key == nullptr) return stop ? std::max<int64_t>(quiet, 0) : 0;
    return std::max<int64_t>(std::min(quiet, key->poll - next), 0);
}

// Does not look at the key's poll: the next code is handed out even if it is not due yet.
uint8_t HeadlessPlatform::NextKey() {
    const ScriptedKey* next = Upcoming();
    if (next == nullptr) throw RunStopped{RunStopped::Reason::KeysUsedUp};
    // Copied first, because taking the key may invalidate the pointer.
    const uint8_t code = next->code;
    TakeUpcoming();
    return code;
}

// Appended without sorting, so a key with an earlier poll still waits behind those already in the
// list.
void HeadlessPlatform::PushKeys(std::initializer_list<uint8_t> codes, int64_t poll) {
    for (uint8_t c : codes) keys_.push_back({poll, c});
}

void HeadlessPlatform::Log(const ToneEvent& event) {
    if (toneSink_ != nullptr) {
        toneSink_->Tone(event);
    } else {
        toneLog_.push_back(event);
    }
}

void HeadlessPlatform::ToneOn(int hz) {
    // Such a request is dropped entirely: a tone already sounding stays, and nothing is logged.
    if (hz <= 18) return;
    toneHz_ = hz;
    Log({nowMs_, hz});
}

void HeadlessPlatform::ToneOff() {
    toneHz_ = 0;
    Log({nowMs_, 0});
}

void HeadlessPlatform::WaitMs(int ms) {
    if (ms > 0) nowMs_ += ms;
}

uint8_t HeadlessPlatform::ShownColour(int x, int y) const {
    const uint8_t c = Screen().PixelAt(x, y);
    return c == 0 ? static_cast<uint8_t>(backdrop_) : c;
}

std::vector<uint8_t> HeadlessPlatform::ShownRgb() const { return spaceduel::ShownRgb(Screen().Pixels(), backdrop_); }

}  // namespace spaceduel
