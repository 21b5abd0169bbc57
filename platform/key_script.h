#pragma once
// Key scripts: the written form of a run's key stream, one "POLL KEY [KEY ...]"
// entry a line. The replay tool plays them, the window game writes every run
// as one, and watching plays one back in the window.

#include <cstdint>
#include <istream>
#include <string>
#include <variant>
#include <vector>

namespace spaceduel {

struct ScriptedKey {
    int64_t poll;  // available once the run's poll count has reached this
    uint8_t code;
};

struct KeyScriptError {
    int64_t line;         // 1-based line number in the script
    std::string message;  // what is wrong with it
};

// What a recording says beyond its keys, in its comment lines: when each key
// was read ("# ms N" before its line) and how far the run went ("# end
// polls N"). A script without them has none.
struct KeyScriptTimes {
    std::vector<int64_t> ms;  // one per key, -1 where not given
    int64_t endPolls = -1;    // -1 where not given
};

// A run of decimal digits as a poll count. Counts past what a run could ever
// reach stop at the largest one: such a key simply never comes.
int64_t PollCount(const std::string& digits);

// The codes of the script in order, or the first fault found. With `times`,
// the recording's comments are read too.
std::variant<std::vector<ScriptedKey>, KeyScriptError> ParseKeyScript(std::istream& in,
                                                                       KeyScriptTimes* times = nullptr);

}  // namespace spaceduel
