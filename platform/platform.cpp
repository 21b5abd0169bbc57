#include "platform/platform.h"

#include <cassert>

namespace spaceduel {

namespace {
Platform* installed = nullptr;
}

Platform& platform() {
    assert(installed != nullptr && "no platform installed");
    return *installed;
}

void Platform::MarkPollsEvery(int64_t period) {
    markEvery_ = period > 0 ? period : 0;
    nextMark_ = period > 0 ? (polls_ / period + 1) * period : kNoMark;
}

// Every whole period passed is told, however many polls were counted at
// once, so that two machines skipping quiet polls differently still write
// the same marks.
void Platform::TellMarks() {
    for (; polls_ >= nextMark_; nextMark_ += markEvery_)
        if (listener_ != nullptr) listener_->PollsReached(nextMark_);
}

PlatformInstall::PlatformInstall(Platform& p) : previous_(installed) { installed = &p; }

PlatformInstall::~PlatformInstall() { installed = previous_; }

}  // namespace spaceduel
