#pragma once
// A recording opened for watching in the window.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/machine/watched_recording.h"

namespace spaceduel {

struct LoadedRecording {
    std::unique_ptr<WatchedKeys> keys;  // read as the watching goes
    int64_t endPolls = 0;               // how far the run went, where the recording says
    std::string error;                  // one line when it is no key script: nothing to watch
};

// Checks a recording whole, as the replay tool checks key scripts, and opens
// it to be played: a file that is not a valid key script is refused with
// the line and what is wrong.
LoadedRecording LoadRecording(const std::string& path);

}  // namespace spaceduel
