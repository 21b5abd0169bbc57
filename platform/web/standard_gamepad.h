#pragma once
// A browser numbers a game controller's buttons and axes by the W3C
// "standard" gamepad layout; the PC's pad model names them as SDL does.
// This is the one translation between the two.

#include <optional>

#include "platform/pc/controls.h"
#include "platform/pc/key_bindings.h"

namespace spaceduel {

// What one of the standard layout's inputs is to the pad model: a button,
// or an axis (the triggers, which browsers give as buttons with a value).
struct PadInput {
    std::optional<PadButton> button;
    std::optional<Controls::PadAxis> axis;
};

// The standard layout's button `index`; neither for one it does not have.
PadInput StandardButton(int index);
// Its axis `index`: 0 and 1 are the left stick; the right stick plays nothing.
std::optional<Controls::PadAxis> StandardAxis(int index);

// A browser's axis or button value (-1..1, or 0..1) as the pad model takes it.
int PadValue(double value);

}  // namespace spaceduel
