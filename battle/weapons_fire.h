#pragma once

#include "core/duel_rules.h"
#include "render/polar_point.h"

namespace spaceduel {

// Where a laser leaves the ship: kMountDistance from its pixel position, at
// the side angle of the class it shows (MountSideAngle).
Pixel MountPoint(const Ship& ship, WeaponMount mount);

// One press of a weapon key: a laser shot with its sound and ten samples, or
// the launch of a missile or futon into the ship's single slot. A press that
// cannot be paid for, or finds the slot full or the mount empty, does nothing.
void FireWeapon(Ship& ship, WeaponMount mount);

}  // namespace spaceduel
