#include "core/game_maths.h"

#include <array>
#include <cmath>
#include <numbers>

namespace spaceduel {

double DegreesToRadians(int degrees) { return static_cast<double>(degrees) * std::numbers::pi / 180.0; }

double Sin(double radians) { return std::sin(radians); }

double Cos(double radians) { return std::cos(radians); }

int Round(double value) { return static_cast<int>(std::round(value)); }

namespace {

// Headings run 0..360 and the shapes' angles reach 160 either way; the table
// spans twice that, and whatever lies beyond is worked out as it comes.
constexpr int kTableDegrees = 720;

struct DegreeTable {
    std::array<double, 2 * kTableDegrees + 1> sin{};
    std::array<double, 2 * kTableDegrees + 1> cos{};
    DegreeTable() {
        for (int d = -kTableDegrees; d <= kTableDegrees; ++d) {
            sin[static_cast<size_t>(d + kTableDegrees)] = Sin(DegreesToRadians(d));
            cos[static_cast<size_t>(d + kTableDegrees)] = Cos(DegreesToRadians(d));
        }
    }
};

const DegreeTable& Table() {
    static const DegreeTable table;
    return table;
}

bool InTable(int degrees) { return degrees >= -kTableDegrees && degrees <= kTableDegrees; }

}  // namespace

double SinOfDegrees(int degrees) {
    return InTable(degrees) ? Table().sin[static_cast<size_t>(degrees + kTableDegrees)] : Sin(DegreesToRadians(degrees));
}

double CosOfDegrees(int degrees) {
    return InTable(degrees) ? Table().cos[static_cast<size_t>(degrees + kTableDegrees)] : Cos(DegreesToRadians(degrees));
}

}  // namespace spaceduel
