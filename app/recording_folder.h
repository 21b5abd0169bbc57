#pragma once
// The folder of a player's recordings: one key script per run, named by the
// local time the run started, so they list in the order they were played.
// Only the newest are kept.

#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/recorder.h"

namespace spaceduel {

inline constexpr int kKeptRecordings = 100;

// Where a run is recorded: the file the player named, written over, or
// else a new file in `folder`.
struct RecordingPlace {
    std::string file;
    std::string folder;
    std::time_t start = 0;  // names the new file
    bool Any() const { return !file.empty() || !folder.empty(); }
};

// Why the file the player named for this run's recording (--record FILE)
// cannot be it, in words for the player; empty when it can. A file that is
// there already is somebody's run: it is written over only when `force`
// says so. The folder must be there and let the player write in it.
std::string RecordFileProblem(const std::string& path, bool force);

// The run's recorder at `place` (Recorder::Open). A new file in the folder
// is "2026-12-18_14-05-11.keys" by the run's start, or "..._14-05-11-2.keys"
// and on when that is taken; the name is taken as the file is made, so two
// runs started in the same second record in two files.
std::unique_ptr<Recorder> OpenRecording(const RecordingPlace& place, Recorder::Clock clock, std::string& error,
                                        std::optional<std::time_t> started = std::nullopt);

// Removes the oldest recordings in `folder` beyond the newest `keep`. Only
// files named as OpenRecording names them are touched: whatever else a
// player keeps there stays.
void PruneRecordings(const std::string& folder, int keep);

// A recording in the folder: its path, and when its run started
// ("2026-12-18 14:05:11", with " (2)" for the second run of that second).
struct ListedRecording {
    std::string path;
    std::string started;
};

// The newest `most` recordings in `folder`, the newest first.
std::vector<ListedRecording> NewestRecordings(const std::string& folder, int most);

}  // namespace spaceduel
