#include "hangar/hangar.h"

namespace spaceduel {

// Not built yet.
void RunHangar() {}

}  // namespace spaceduel
