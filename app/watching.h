#pragma once
// A recording loaded for watching in the window.

#include <string>
#include <vector>

#include "platform/sdl/sdl_platform.h"

namespace spaceduel {

struct LoadedRecording {
    std::vector<WatchedKey> keys;
    int64_t endPolls = 0;  // how far the run went, where the recording says
    std::string error;     // one line when it is no key script: nothing to watch
};

// Reads a recording whole, as the replay tool reads key scripts: a file that
// is not a valid key script is refused with the line and what is wrong. Keys
// without a time take the time of the key before them.
LoadedRecording LoadRecording(const std::string& path);

}  // namespace spaceduel
