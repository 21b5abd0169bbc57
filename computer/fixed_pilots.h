#pragma once
// Simple fixed ways to play, to measure the computer against: they buy the
// class they are given, shop little or nothing, and fight one way only.
// They press with the hard level's reflexes.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "computer/duel_sight.h"
#include "computer/pilot.h"

namespace spaceduel {

enum class Strategy {
    SittingDuck,     // presses nothing in the duel
    TurnAndFire,     // stays put, turns on the target and fires its laser
    FlyAndMissiles,  // buys a launcher if it can, flies fast and fires missiles
};

const char* StrategyName(Strategy strategy);
std::optional<Strategy> StrategyNamed(std::string_view name);

class FixedPilot : public Pilot {
public:
    FixedPilot(int player, Strategy strategy, uint32_t seed);

    std::optional<Plan> DuelAct(int64_t poll) override;
    Reflexes Pace() const override;

protected:
    std::vector<int16> ShoppingList(const Ship& ship, int16 money) override;

private:
    Strategy strategy_;
    ShipWatch foeWatch_;
    int weave_ = 60;
};

}  // namespace spaceduel
