#include "battle/ship_motion.h"

#include "core/game_maths.h"
#include "render/ship_drawing.h"

namespace spaceduel {

void MoveShip(Ship& ship) {
    EraseShip(ship);

    ship.exactX = ship.exactX + ship.speed * CosOfDegrees(ship.heading);
    ship.exactY = ship.exactY - ship.speed * SinOfDegrees(ship.heading);  // y grows downwards

    // One wrap per axis is enough for any speed below the arena's size.
    if (ship.exactY < kArenaTop) {
        ship.exactY += kArenaBottom - kArenaTop;
    } else if (ship.exactY > kArenaBottom) {
        ship.exactY -= kArenaBottom - kArenaTop;
    }
    if (ship.exactX < kArenaLeft) {
        ship.exactX += kArenaRight - kArenaLeft;
    } else if (ship.exactX > kArenaRight) {
        ship.exactX -= kArenaRight - kArenaLeft;
    }

    // The exact position carries the fractions; x and y are only for the screen.
    ship.x = static_cast<int16>(Round(ship.exactX));
    ship.y = static_cast<int16>(Round(ship.exactY));

    DrawShip(ship);
}

}  // namespace spaceduel
