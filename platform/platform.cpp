/*
 * Keeps one pointer to the current platform; each PlatformInstall restores the one before it, so
 * nested installs must end in reverse order.
 */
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

PlatformInstall::PlatformInstall(Platform& p) : previous_(installed) { installed = &p; }

PlatformInstall::~PlatformInstall() { installed = previous_; }

}  // namespace spaceduel
