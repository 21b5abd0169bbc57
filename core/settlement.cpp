#include "core/settlement.h"

namespace spaceduel {

// Not built yet: the settlement screen comes with the hangar.
void ShowSettlement() {}

}  // namespace spaceduel
