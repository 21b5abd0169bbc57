#pragma once
// Files the game names by the local time they were made, so they list in
// the order they came: recordings and screenshots.

#include <ctime>
#include <string>

namespace spaceduel {

// A path in `folder` not taken yet: prefix + "2026-12-18_14-05-11" +
// extension, or with "-2", "-3" ... after the time when that is taken.
std::string FreeTimedPath(const std::string& folder, const std::string& prefix, std::time_t when,
                          const std::string& extension);

}  // namespace spaceduel
