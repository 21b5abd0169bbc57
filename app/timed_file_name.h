#pragma once
// Files the game names by the local time they were made, so they list in
// the order they came: recordings and screenshots.

#include <ctime>
#include <string>

namespace spaceduel {

// The `n`-th name (from 1) in `folder` of a file made at `when`: prefix +
// "2026-12-18_14-05-11" + extension for the first, with "-2", "-3" ...
// after the time for the others of the same second.
std::string TimedPath(const std::string& folder, const std::string& prefix, std::time_t when,
                      const std::string& extension, int n);

// The first of those names not taken yet.
std::string FreeTimedPath(const std::string& folder, const std::string& prefix, std::time_t when,
                          const std::string& extension);

}  // namespace spaceduel
