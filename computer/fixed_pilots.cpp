#include "computer/fixed_pilots.h"

#include <cstdlib>

#include "computer/computer_options.h"
#include "computer/shop_plan.h"
#include "core/game_state.h"

namespace spaceduel {

const char* StrategyName(Strategy strategy) {
    switch (strategy) {
        case Strategy::SittingDuck: return "duck";
        case Strategy::TurnAndFire: return "turn-and-fire";
        case Strategy::FlyAndMissiles: return "fly-and-missiles";
    }
    return "duck";
}

std::optional<Strategy> StrategyNamed(std::string_view name) {
    for (Strategy s : {Strategy::SittingDuck, Strategy::TurnAndFire, Strategy::FlyAndMissiles})
        if (name == StrategyName(s)) return s;
    return std::nullopt;
}

FixedPilot::FixedPilot(int player, Strategy strategy, uint32_t seed) : Pilot(player, seed), strategy_(strategy) {}

Reflexes FixedPilot::Pace() const { return ReflexesOf(Level::Hard); }

std::vector<int16> FixedPilot::ShoppingList(const Ship& ship, int16 money) {
    if (strategy_ != Strategy::FlyAndMissiles) return {};
    return Purchases(ship, game.ShipClasses[ship.shipClass], money, {ItemRightLauncher, ItemLeftLauncher});
}

std::optional<Plan> FixedPilot::DuelAct(int64_t poll) {
    if (strategy_ == Strategy::SittingDuck) return std::nullopt;
    const Ship& me = Own();
    const Ship& foe = Opponent();
    foeWatch_.Look(foe, poll);
    if (me.hull <= 0 || foe.hull <= 0) return Plan{Action::Brake};
    if (!foeWatch_.Seen() || me.mode == ModeStunned) return std::nullopt;
    const Point here{me.exactX, me.exactY};
    const Point there{foeWatch_.X(), foeWatch_.Y()};
    int aim = HeadingTowards(here, there);

    if (strategy_ == Strategy::TurnAndFire) {
        const int turn = TurnBetween(me.heading, aim);
        if (std::abs(turn) * 2 > me.turningSpeed) return Plan{turn > 0 ? Action::TurnLeft : Action::TurnRight};
        const bool inReach = DistanceBetween(here, there) <= LaserReach(me.weaponRange) + 10;
        if (inReach && me.energy >= 10 && me.rightWeapon == WeaponLaser) return Plan{Action::RightWeapon};
        return std::nullopt;
    }

    // Flying: full speed on a weaving course round the target, a missile
    // whenever the slot is free.
    if (me.missileLife == -1 && me.energy >= 50) {
        if (me.rightWeapon == WeaponLauncher) return Plan{Action::RightWeapon};
        if (me.leftWeapon == WeaponLauncher) return Plan{Action::LeftWeapon};
    }
    if (me.speed < me.engineSpeed) return Plan{Action::Thrust};
    if (Draw(20) == 0) weave_ = -weave_;
    aim = (aim + weave_ + 360) % 360;
    const int turn = TurnBetween(me.heading, aim);
    if (std::abs(turn) * 2 > me.turningSpeed) return Plan{turn > 0 ? Action::TurnLeft : Action::TurnRight};
    return std::nullopt;
}

}  // namespace spaceduel
