#pragma once
// Simple fixed ways to play, to measure the computer against: each buys
// the class it is given (or the one its way of playing wants), shops
// little, and fights one way only. They see the arena as a person does and
// press at a person's pace, with reactions that vary.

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
    CloakAndClose,   // a Spider: cloaks out of reach and closes to fire from near by
    Kiter,           // a Voyager with a launcher for its laser: missiles from out of reach
    Runner,          // keeps moving just outside the other's laser, fires when it can
    Dodger,          // turns and fires, sidesteps shots and answers missiles with its special
    Spammer,         // fires and uses both specials whenever it can
    Jinker,          // turns and fires with sudden turns and bursts of thrust between
    Turtle,          // a Star Fighter under its shield whenever the other could hit it
    Camper,          // flies to a corner, stops there and turns and fires
};

inline constexpr Strategy kStrategies[] = {
    Strategy::SittingDuck, Strategy::TurnAndFire, Strategy::FlyAndMissiles, Strategy::CloakAndClose,
    Strategy::Kiter,       Strategy::Runner,      Strategy::Dodger,         Strategy::Spammer,
    Strategy::Jinker,      Strategy::Turtle,      Strategy::Camper,
};

const char* StrategyName(Strategy strategy);
std::optional<Strategy> StrategyNamed(std::string_view name);
// The class a way of playing needs; ClassNone when any will do.
int StrategyClass(Strategy strategy);

class FixedPilot : public Pilot {
public:
    FixedPilot(int player, Strategy strategy, uint32_t seed);

    std::optional<Plan> DuelAct(int64_t poll) override;
    Reflexes Pace() const override;

protected:
    std::vector<int16> ShoppingList(const Ship& ship, int16 money) override;

private:
    // The laser onto the target: a turn towards it, or the shot when it bears.
    std::optional<Plan> TurnAndFire(const Ship& me, Point here, Point there, double slack = 10);
    // Flies towards `spot` at up to `speed` pixels a tick.
    std::optional<Plan> FlyTo(const Ship& me, Point here, Point spot, int speed);

    Strategy strategy_;
    ShipWatch foeWatch_;
    int duelRound_ = -1;
    int weave_ = 60;
    int jink_ = 0;  // looks left in a jink
};

}  // namespace spaceduel
