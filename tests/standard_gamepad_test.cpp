#include "platform/web/standard_gamepad.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/key_codes.h"

namespace spaceduel {
namespace {

using Codes = std::vector<uint8_t>;

// A press of the standard layout's button `index` on player 1's pad, as the
// page hands it over: a button, or a trigger pulled all the way.
Codes Press(Controls& controls, int index) {
    const PadInput input = StandardButton(index);
    KeyCodes codes;
    if (input.button) {
        codes = controls.PadDown(0, *input.button, 0);
        controls.PadUp(0, *input.button);
    } else if (input.axis) {
        codes = controls.PadMoved(0, *input.axis, PadValue(1.0), 0);
        controls.PadMoved(0, *input.axis, PadValue(0.0), 0);
    }
    return codes.AsVector();
}

// A browser's pad plays what the same pad plays in the window: the
// standard layout's buttons in its order, the right weapon put on the left
// trigger to show the triggers' way.
TEST(StandardGamepad, ButtonsPlayThePadModelsButtons) {
    ActionKeys buttons = DefaultPadButtons();
    buttons[0][static_cast<size_t>(Action::RightWeapon)] = static_cast<int>(PadButton::LeftTrigger);
    Controls controls(KeyMap(), buttons);
    const Codes up = {kExtendedPrefix, kScanUp}, down = {kExtendedPrefix, kScanDown};
    const Codes left = {kExtendedPrefix, kScanLeft}, right = {kExtendedPrefix, kScanRight};
    const Codes home = {kExtendedPrefix, kScanHome}, pgUp = {kExtendedPrefix, kScanPgUp};
    const Codes pgDn = {kExtendedPrefix, kScanPgDn}, end = {kExtendedPrefix, kScanEnd};
    const std::vector<Codes> want = {
        {kEnter}, {},     pgDn, end,    // A, B, X, Y
        home,     {},                   // the shoulders: the right one's weapon is on the trigger now
        pgUp,     {},                   // the triggers
        {kEsc},   {kEsc}, {},   {},     // Back, Start, the sticks pressed
        up,       down,   left, right,  // the d-pad
        {},                             // the middle button
        {},       {},                   // past the layout
    };
    for (int i = 0; i < static_cast<int>(want.size()); ++i) EXPECT_EQ(Press(controls, i), want[i]) << "button " << i;
    EXPECT_EQ(Press(controls, -1), Codes{});
}

TEST(StandardGamepad, TheLeftStickSteersAndValuesTakeThePadModelsRange) {
    EXPECT_EQ(StandardAxis(0), Controls::PadAxis::StickX);
    EXPECT_EQ(StandardAxis(1), Controls::PadAxis::StickY);
    EXPECT_EQ(StandardAxis(2), std::nullopt);
    EXPECT_EQ(StandardAxis(3), std::nullopt);
    const std::pair<double, int> values[] = {{-1.0, -32767}, {1.0, 32767}, {0.0, 0},     {0.5, 16384},
                                             {-2.0, -32767}, {3.0, 32767}, {0.49, 16056}};
    for (auto [value, want] : values) EXPECT_EQ(PadValue(value), want) << value;
    Controls controls;
    EXPECT_EQ(controls.PadMoved(0, *StandardAxis(1), PadValue(-0.9), 0).AsVector(),
              (Codes{kExtendedPrefix, kScanUp}));  // the stick pushed up thrusts
}

}  // namespace
}  // namespace spaceduel
