#include "core/nearest_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace spaceduel {
namespace {

TEST(NearestName, OneSlipForEveryThreeLettersAndNoMore) {
    const std::vector<std::string> known = {"fullscreen", "scale", "volume", "keys.player1", "keys.player2"};
    const struct {
        const char* typed;
        std::optional<std::string> meant;
    } cases[] = {
        {"scael", "scale"},                // two letters swapped
        {"SCAL", "scale"},                 // one left out, in another case
        {"fulscren", "fullscreen"},        // two left out of ten letters
        {"fullscreeeen", "fullscreen"},    // two too many
        {"keys.player3", "keys.player1"},  // the first of the equally near
        {"vol", std::nullopt},             // half the name is missing
        {"sale", "scale"},
        {"sclae!", std::nullopt},  // two slips in five letters
        {"x", std::nullopt},
        {"", std::nullopt},
        {"scale", std::nullopt},  // known already
    };
    for (const auto& c : cases) EXPECT_EQ(NearestName(c.typed, known), c.meant) << c.typed;
}

}  // namespace
}  // namespace spaceduel
