#pragma once

namespace spaceduel {

// The first hangar screen. Each player without a ship picks a class and pays
// for it; a player with a ship keeps it. On return every new ship is set up
// with its class's base values at its battle start, and both keptClass
// values name the ships' classes.
void RunShipSelection();

}  // namespace spaceduel
