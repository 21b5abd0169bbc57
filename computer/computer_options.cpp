#include "computer/computer_options.h"

#include "core/duel_pace.h"

namespace spaceduel {

std::optional<Level> LevelNamed(std::string_view name) {
    if (name == "easy") return Level::Easy;
    if (name == "normal") return Level::Normal;
    if (name == "hard") return Level::Hard;
    return std::nullopt;
}

const char* LevelName(Level level) {
    switch (level) {
        case Level::Easy: return "easy";
        case Level::Normal: return "normal";
        case Level::Hard: return "hard";
    }
    return "normal";
}

std::optional<Seats> SeatsNamed(std::string_view name) {
    if (name == "1") return Seats{true, false};
    if (name == "2") return Seats{false, true};
    if (name == "both") return Seats{true, true};
    return std::nullopt;
}

Reflexes ReflexesOf(Level level) {
    // Whole ticks, so that a press decided just after a tick lands just after
    // a later one, before anything has moved again.
    switch (level) {
            // 0.4 s (never under 0.27 s), 4 a second
        case Level::Easy: return {12 * int64_t{kPollsPerTick}, 8 * int64_t{kPollsPerTick}, 8 * int64_t{kPollsPerTick}};
        // 0.23 s (0.17 s), 7 a second
        case Level::Normal: return {7 * int64_t{kPollsPerTick}, 4 * int64_t{kPollsPerTick}, 5 * int64_t{kPollsPerTick}};
        // 0.2 s (0.13 s), 10 a second
        case Level::Hard: return {6 * int64_t{kPollsPerTick}, 3 * int64_t{kPollsPerTick}, 4 * int64_t{kPollsPerTick}};
    }
    return {8 * int64_t{kPollsPerTick}, 5 * int64_t{kPollsPerTick}};
}

}  // namespace spaceduel
