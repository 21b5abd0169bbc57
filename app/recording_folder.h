#pragma once
// The folder of a player's recordings: one key script per run, named by the
// local time the run started, so they list in the order they were played.
// Only the newest are kept.

#include <ctime>
#include <string>

namespace spaceduel {

inline constexpr int kKeptRecordings = 100;

// A file name in `folder` for a run started at `start` that is not taken
// yet: "2026-12-18_14-05-11.keys", or "..._14-05-11-2.keys" after it.
std::string NewRecordingPath(const std::string& folder, std::time_t start);

// Removes the oldest recordings in `folder` beyond the newest `keep`. Only
// files named as NewRecordingPath names them are touched: whatever else a
// player keeps there stays.
void PruneRecordings(const std::string& folder, int keep);

}  // namespace spaceduel
