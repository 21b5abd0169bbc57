#include "core/nearest_name.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace spaceduel {

namespace {

// Names longer than this are no slip of a known one (and cost nothing to
// turn down).
constexpr size_t kLongestName = 64;

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// The slips between `a` and `b`: letters changed, put in, left out, or two
// neighbours swapped (each counts once).
size_t Slips(std::string_view a, std::string_view b) {
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t changed = Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + changed});
            if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) && Lower(a[i - 2]) == Lower(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

}  // namespace

std::optional<std::string> NearestName(std::string_view typed, const std::vector<std::string>& known) {
    if (typed.empty() || typed.size() > kLongestName) return std::nullopt;
    std::optional<std::string> nearest;
    size_t fewest = 0;
    for (const std::string& name : known) {
        const size_t slips = Slips(typed, name);
        if (slips == 0 || slips > std::max<size_t>(1, name.size() / 3) || slips >= typed.size()) continue;
        if (!nearest || slips < fewest) {
            nearest = name;
            fewest = slips;
        }
    }
    return nearest;
}

}  // namespace spaceduel
