#pragma once
// Key scripts of the replay tool: one "POLL KEY [KEY ...]" entry a line.

#include <istream>
#include <string>
#include <variant>
#include <vector>

#include "platform/headless/headless_platform.h"

namespace spaceduel {

struct KeyScriptError {
    int line;             // 1-based line number in the script
    std::string message;  // what is wrong with it
};

// A run of decimal digits as a poll count. Counts past what a run could ever
// reach stop at the largest one: such a key simply never comes.
int64_t PollCount(const std::string& digits);

// The codes of the script in order, or the first fault found.
std::variant<std::vector<ScriptedKey>, KeyScriptError> ParseKeyScript(std::istream& in);

}  // namespace spaceduel
