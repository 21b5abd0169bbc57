#pragma once
// The host's high-resolution clock and sleeps, in the device models' units.

#include "platform/pc/device_clock.h"

namespace spaceduel {

Nanos HostNow();
void SleepFor(Nanos span);
// The calling thread's sleeps wake within microseconds of their time
// instead of the system's default slack of 50 us, so that a wait of a
// millisecond needs no busy spin at its end.
void UseFineSleeps();

}  // namespace spaceduel
