#pragma once

namespace spaceduel {

// Pays and repairs the survivors of a duel, over the duel's last picture.
void ShowSettlement();

}  // namespace spaceduel
