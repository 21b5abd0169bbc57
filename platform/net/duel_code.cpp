/*
 * Draws and reads duel codes; both ways end in Shown, so a drawn code and the same one typed give
 * equal strings.
 */
#include "platform/net/duel_code.h"

#include <sodium.h>

#include <cstdlib>

namespace spaceduel {

namespace {

std::string Shown(const std::string& letters) {
    return letters.substr(0, kDuelCodeLength / 2) + "-" + letters.substr(kDuelCodeLength / 2);
}

}  // namespace

std::string NewDuelCode() {
    if (sodium_init() < 0) std::abort();  // no random source: nothing safe to lock a duel with
    std::string letters;
    // Each draw is even over the 31 letters, which a plain remainder would not be.
    for (size_t i = 0; i < kDuelCodeLength; ++i)
        letters += kDuelCodeLetters[randombytes_uniform(static_cast<uint32_t>(kDuelCodeLetters.size()))];
    return Shown(letters);
}

std::optional<std::string> DuelCodeFrom(std::string_view typed) {
    std::string letters;
    for (char c : typed) {
        if (c == '-' || c == ' ') continue;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        // A seventh letter fails here, before it is added; too few, or none, fail after the loop.
        if (kDuelCodeLetters.find(c) == std::string_view::npos || letters.size() == kDuelCodeLength)
            return std::nullopt;
        letters += c;
    }
    if (letters.size() != kDuelCodeLength) return std::nullopt;
    return Shown(letters);
}

}  // namespace spaceduel
