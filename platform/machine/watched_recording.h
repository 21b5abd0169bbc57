#pragma once
// A recording opened for watching, in the window or the page. It is read
// twice: once whole, keeping nothing, so that a file that is no key script
// is refused before anything shows; then from its start again as its keys
// are wanted, a word at a time, so a recording of any length is watched in
// the same small memory.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/key_script.h"
#include "platform/pc/watch_playback.h"

namespace spaceduel {

struct WatchedRecording {
    std::unique_ptr<WatchedKeys> keys;  // none when it cannot be watched
    int64_t endPolls = 0;               // how far the run went, where the recording says
    // Why it cannot be watched: the first fault of its key script, or, at
    // line 0, a file that cannot be read at all (unreadable) or is over the
    // bound before a byte of it is read.
    std::optional<KeyScriptError> fault;
};

// Checks the recording at `path` whole and opens it to be played; it must
// be a file, as a pipe cannot be read twice. Keys without a time take the
// time of the key before them. The file checked is the one played, held
// open: should it change on the disk while it plays, its keys end at its
// first fault then, and one line says so.
WatchedRecording OpenWatchedRecording(const std::string& path);

}  // namespace spaceduel
