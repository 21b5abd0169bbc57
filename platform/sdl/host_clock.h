#pragma once
// The host's high-resolution clock and sleeps, in the device models' units.

#include "platform/pc/device_clock.h"

namespace spaceduel {

Nanos HostNow();
void SleepFor(Nanos span);

}  // namespace spaceduel
