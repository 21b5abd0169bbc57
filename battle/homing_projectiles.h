#pragma once

#include "core/game_data.h"

namespace spaceduel {

// The kind's number is also the radius of its circle on the screen.
enum ProjectileKind : int16 {
    ProjectileMissile = 1,
    ProjectileFuton = 2,
};

// One tick of the owner's missile or futon: erase it, close the larger gap
// to the opponent's centre by one step, count its life down, and then let it
// expire, hit, or show at its new place.
void StepProjectile(Ship& owner, ProjectileKind kind);

}  // namespace spaceduel
