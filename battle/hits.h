#pragma once
// What a laser sample and a projectile share when they reach a ship: the
// hit circle round its centre and the flash of the arena's background.

#include "core/duel_rules.h"

namespace spaceduel {

// A point hits when it lies within the hit radius of the target's exact centre.
inline bool WithinHitRadius(double dx, double dy) { return dy * dy + dx * dx <= kHitRadius * kHitRadius; }

// The background flashes yellow when player 2 is hit and red for player 1.
inline int HitFlashColour(const Ship& target) { return target.playerFlag == 1 ? 4 : 14; }

}  // namespace spaceduel
