#pragma once

#include "core/game_data.h"
#include "render/polar_point.h"

namespace spaceduel {

enum WeaponMount : int16 {
    MountRight = 1,
    MountLeft = 2,
};

// Where a laser leaves the ship: 10 px from its pixel position, at the side
// angle of the class it shows (120 degrees for classes 1 and 3, 90 for 2 and 4).
Pixel MountPoint(const Ship& ship, WeaponMount mount);

// One press of a weapon key: a laser shot with its sound and ten samples, or
// the launch of a missile or futon into the ship's single slot. A press that
// cannot be paid for, or finds the slot full or the mount empty, does nothing.
void FireWeapon(Ship& ship, WeaponMount mount);

}  // namespace spaceduel
