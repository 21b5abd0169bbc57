#pragma once
// Who the computer plays and how well: the seats it takes, its level and the
// seed of its own choices. Its play depends on these and on what the screen
// shows, nothing else, so the same options and keys give the same run.

#include <cstdint>
#include <optional>
#include <string_view>

namespace spaceduel {

enum class Level { Easy, Normal, Hard };

// "easy", "normal", "hard"; none for anything else.
std::optional<Level> LevelNamed(std::string_view name);
const char* LevelName(Level level);

// The seats the computer takes: player 1's, player 2's or both.
struct Seats {
    bool one = false;
    bool two = false;
    bool Any() const { return one || two; }
};

// "1", "2", "both"; none for anything else.
std::optional<Seats> SeatsNamed(std::string_view name);

struct ComputerOptions {
    Seats seats;
    Level level = Level::Normal;
    uint32_t seed = 0;
};

// How quick a level is, in duel polls: from seeing something to the press
// that answers it, on average, and the least time from one press to the
// next (a fast person manages about ten presses a second). A person's
// reactions spread about their mean and never come quicker than a floor;
// with no floor every reaction takes the mean.
struct Reflexes {
    int64_t reactionPolls;
    int64_t pressGapPolls;
    int64_t leastReactionPolls = 0;
};

Reflexes ReflexesOf(Level level);

}  // namespace spaceduel
