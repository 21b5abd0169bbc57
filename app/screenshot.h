#pragma once
// F12: the logical 640 x 480 picture as a PNG in the player's pictures
// folder, named by the local time.

#include <cstdint>
#include <string>
#include <vector>

#include "app/user_dirs.h"

namespace spaceduel {

struct SavedScreenshot {
    std::string line;  // for standard error: where it was saved, or why it could not be
    std::string name;  // the file's name without its folder; empty when none was saved
};

// Writes the picture ("spaceduel-2026-12-18_14-05-11.png", a number added
// when taken).
SavedScreenshot SaveScreenshot(const Environment& env, const std::vector<uint8_t>& pixels, int backdrop);

}  // namespace spaceduel
