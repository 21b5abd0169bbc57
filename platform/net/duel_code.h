#pragma once
// The short code a network duel is locked with: the host draws it and shows
// it, the guest types it in. Six letters and digits in two groups
// ("K7Q-4MZ"), from an alphabet without the ones easily taken for another
// (0 and O, 1, I and L), drawn from the system's own random source.

#include <optional>
#include <string>
#include <string_view>

namespace spaceduel {

inline constexpr std::string_view kDuelCodeLetters = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
inline constexpr size_t kDuelCodeLength = 6;

// A fresh code, as it is shown.
std::string NewDuelCode();

// The code a player typed, as it is shown: letters in either case, with or
// without the dash or spaces; nothing when it is no code.
std::optional<std::string> DuelCodeFrom(std::string_view typed);

}  // namespace spaceduel
