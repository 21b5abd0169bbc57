#pragma once

#include "platform/headless/headless_platform.h"

namespace spaceduel {

// Plays the whole game on a headless platform from fresh game data until the
// script stops it or a player quits.
void PlayScriptedRun(HeadlessPlatform& pf);

}  // namespace spaceduel
