#pragma once
// What the player probably meant by a name the game does not know: the
// known name a slip of the keys away (a letter wrong, missing, extra, or
// two letters swapped), compared in any case.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace spaceduel {

// The nearest of `known` to `typed`, when it is near enough: at most one
// slip for every three letters of it (one for a short name). The first of
// equally near ones; nullopt when none is near.
std::optional<std::string> NearestName(std::string_view typed, const std::vector<std::string>& known);

}  // namespace spaceduel
