#include "battle/ship_motion.h"

#include "core/duel_rules.h"
#include "core/game_maths.h"
#include "render/ship_drawing.h"

namespace spaceduel {

void MoveShip(Ship& ship) {
    EraseShip(ship);

    ship.exactX = ship.exactX + ship.speed * CosOfDegrees(ship.heading);
    ship.exactY = ship.exactY - ship.speed * SinOfDegrees(ship.heading);  // y grows downwards

    WrapIntoArena(ship.exactX, ship.exactY);

    // The exact position carries the fractions; x and y are only for the screen.
    ship.x = static_cast<int16>(Round(ship.exactX));
    ship.y = static_cast<int16>(Round(ship.exactY));

    DrawShip(ship);
}

}  // namespace spaceduel
