#include "platform/platform.h"

#include <cassert>
#include <cmath>
#include <numbers>

namespace spaceduel {

namespace {
Platform* installed = nullptr;
}

int Platform::Random(int n) {
    randomSeed_ = randomSeed_ * 134775813u + 1u;
    return static_cast<int>((static_cast<uint64_t>(randomSeed_) * static_cast<uint64_t>(n)) >> 32);
}

double Platform::DegreesToRadians(int degrees) {
    return static_cast<double>(degrees) * std::numbers::pi / 180.0;
}

double Platform::Sin(double radians) { return std::sin(radians); }

double Platform::Cos(double radians) { return std::cos(radians); }

int Platform::Round(double value) { return static_cast<int>(std::round(value)); }

Platform& platform() {
    assert(installed != nullptr && "no platform installed");
    return *installed;
}

PlatformInstall::PlatformInstall(Platform& p) : previous_(installed) { installed = &p; }

PlatformInstall::~PlatformInstall() { installed = previous_; }

}  // namespace spaceduel
