#include "platform/web/standard_gamepad.h"

#include <algorithm>
#include <cmath>

namespace spaceduel {

PadInput StandardButton(int index) {
    using Axis = Controls::PadAxis;
    // In the standard layout's order: A, B, X, Y, the shoulders, the
    // triggers, Back, Start, the sticks pressed, the d-pad, the middle button.
    static constexpr PadButton kButtons[] = {
        PadButton::A,
        PadButton::B,
        PadButton::X,
        PadButton::Y,
        PadButton::LeftShoulder,
        PadButton::RightShoulder,
        PadButton::LeftTrigger,
        PadButton::RightTrigger,
        PadButton::Back,
        PadButton::Start,
        PadButton::LeftStick,
        PadButton::RightStick,
        PadButton::DpadUp,
        PadButton::DpadDown,
        PadButton::DpadLeft,
        PadButton::DpadRight,
        PadButton::Guide,
    };
    if (index < 0 || index >= static_cast<int>(std::size(kButtons))) return {};
    const PadButton button = kButtons[index];
    if (button == PadButton::LeftTrigger) return {std::nullopt, Axis::LeftTrigger};
    if (button == PadButton::RightTrigger) return {std::nullopt, Axis::RightTrigger};
    return {button, std::nullopt};
}

std::optional<Controls::PadAxis> StandardAxis(int index) {
    if (index == 0) return Controls::PadAxis::StickX;
    if (index == 1) return Controls::PadAxis::StickY;  // down is positive, as the model has it
    return std::nullopt;
}

int PadValue(double value) { return static_cast<int>(std::lround(std::clamp(value, -1.0, 1.0) * 32767.0)); }

}  // namespace spaceduel
