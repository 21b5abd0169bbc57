#pragma once
// Random duels for the tests that play one again: two ships of random
// classes and weapons placed as the hangar leaves them, and each player's
// keys at random polls, busy enough for lasers, missiles, futons, specials
// and hits.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/default_keys.h"
#include "core/game_data.h"
#include "core/game_state.h"
#include "core/key_codes.h"
#include "core/state_fields.h"

namespace spaceduel {

struct RandomDuel {
    // One player's press of the key for `action`.
    struct Press {
        int64_t poll;
        int player;
        Action action;
    };
    // Where a ship starts instead of where the hangar leaves it.
    struct Place {
        int16 x = 0, y = 0, heading = 0;
    };

    // A duel of the given ships and presses.
    RandomDuel(std::vector<Press> presses, const int16 (&shipClasses)[3], const int16 (&rightWeapons)[3])
        : presses_(std::move(presses)) {
        for (int p = 1; p <= 2; ++p) {
            classes[p] = shipClasses[p];
            right[p] = rightWeapons[p];
        }
    }

    explicit RandomDuel(uint64_t seed, int presses = 120, int64_t mostGap = 6000) : dice(seed) {
        for (int p = 1; p <= 2; ++p) {
            classes[p] = static_cast<int16>(1 + Below(kClassCount));
            right[p] = static_cast<int16>(WeaponLaser + Below(3));
            left[p] = static_cast<int16>(WeaponNone + Below(4));
        }
        static constexpr Action kActions[] = {Action::TurnLeft,    Action::TurnRight,  Action::Thrust,
                                              Action::Brake,       Action::RightWeapon, Action::LeftWeapon,
                                              Action::Special1,    Action::Special2};
        int64_t poll[3] = {0, 0, 0};
        for (int i = 0; i < presses; ++i) {
            const int p = 1 + static_cast<int>(Below(2));
            poll[p] += 1 + static_cast<int64_t>(Below(static_cast<uint64_t>(mostGap)));
            presses_.push_back({poll[p], p, kActions[Below(std::size(kActions))]});
        }
        std::stable_sort(presses_.begin(), presses_.end(),
                         [](const Press& a, const Press& b) { return a.poll < b.poll; });
    }

    // Both ships into the game, at their start places, at rest.
    void SetUpShips() const {
        FillShipClasses();
        for (int p = 1; p <= 2; ++p) {
            game.Players[p].playerFlag = p == 1 ? 1 : 0;
            const ShipClass& c = game.ShipClasses[classes[p]];
            const BattleStart start = kBattleStart[p];
            InitShip(game.Players[p],
                     {.firstColour = int16(p == 1 ? 4 : 2), .secondColour = int16(p == 1 ? 12 : 10),
                      .weaponColour = 7, .maxHull = c.hull.base, .hull = c.hull.base, .rightWeapon = right[p],
                      .leftWeapon = left[p], .engineSpeed = c.engineSpeed.base, .turningSpeed = c.turningSpeed.base,
                      .acceleration = c.acceleration.base, .breaksSpeed = c.breaksSpeed.base, .x = start.x,
                      .y = start.y, .heading = start.heading, .speed = 0, .shipClass = classes[p],
                      .maxEnergy = c.energy.base, .energy = c.energy.base, .recharge = c.recharge.base,
                      .weaponRange = c.weaponRange.base});
            game.Purses[p].keptClass = classes[p];
            if (places[p]) {
                Ship& s = game.Players[p];
                s.x = places[p]->x;
                s.y = places[p]->y;
                s.exactX = places[p]->x;
                s.exactY = places[p]->y;
                s.heading = places[p]->heading;
            }
        }
    }

    // Every press as the duel reads it on one PC: the code of the action.
    std::vector<std::pair<int64_t, uint8_t>> Codes() const {
        std::vector<std::pair<int64_t, uint8_t>> out;
        for (const Press& k : presses_) out.push_back({k.poll, ActionCode(k.player, k.action)});
        return out;
    }
    const std::vector<Press>& Presses() const { return presses_; }
    void Add(const Press& press) {
        presses_.push_back(press);
        std::stable_sort(presses_.begin(), presses_.end(),
                         [](const Press& a, const Press& b) { return a.poll < b.poll; });
    }

    int16 classes[3] = {};
    int16 right[3] = {};
    int16 left[3] = {};
    std::optional<Place> places[3];

private:
    uint64_t Below(uint64_t n) { return dice() % n; }

    std::mt19937_64 dice;
    std::vector<Press> presses_;
};

// Every number of `game`, in the order its fields are visited: two runs
// are in the same state when these are equal.
struct CollectFields {
    std::vector<double>& out;
    template <typename T>
    void operator()(const char* /*name*/, const T& value, FieldReach /*reach*/) {
        if constexpr (std::is_arithmetic_v<T>) {
            out.push_back(static_cast<double>(value));
        } else {
            for (const auto& entry : value.entries) VisitFields(entry, *this);
        }
    }
};

inline std::vector<double> GameFields() {
    std::vector<double> out;
    VisitFields(game, CollectFields{out});
    return out;
}

}  // namespace spaceduel
