#pragma once

namespace spaceduel {

// The last hangar screen: both ships with their battle keys, until Esc. Then
// the screen is cleared and both ships wait at rest at their battle start.
void RunControlsBriefing();

}  // namespace spaceduel
