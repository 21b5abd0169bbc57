#pragma once
// A headless platform that also remembers what does not last: the backdrop
// flashes, and whatever a test wants to look at while time passes (a waiting
// effect such as the laser's muzzle dash is on the screen only during its
// waits).

#include <functional>
#include <vector>

#include "platform/headless/headless_platform.h"

namespace spaceduel {

class RecordingPlatform : public HeadlessPlatform {
public:
    void SetBackdropColour(int c) override {
        backdrops.push_back(c);
        HeadlessPlatform::SetBackdropColour(c);
    }
    void WaitMs(int ms) override {
        if (atEveryWait) atEveryWait();
        HeadlessPlatform::WaitMs(ms);
    }

    std::vector<int> backdrops;
    std::function<void()> atEveryWait;
};

}  // namespace spaceduel
