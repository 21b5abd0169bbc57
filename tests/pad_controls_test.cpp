/*
 * Plays pad buttons, sticks and triggers into the controls at made-up times and compares the key
 * codes that come out. A press returns its codes at once and starts a repeat clock, which Due then
 * reads until the button, the stick or the whole pad lets go. Players are counted from 0 here, so
 * pad 1 plays player 2. The last test covers the separate choice of which pad gets which player.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/key_codes.h"
#include "platform/pc/controls.h"
#include "platform/pc/pad_seats.h"

namespace spaceduel {
namespace {

constexpr Nanos Ms(double ms) { return static_cast<Nanos>(ms * kNanosPerMs); }
constexpr double kPeriodMs = 1000.0 / 10.9;

using Codes = std::vector<uint8_t>;
const Codes kUp = {kExtendedPrefix, kScanUp}, kDown = {kExtendedPrefix, kScanDown};
const Codes kLeft = {kExtendedPrefix, kScanLeft}, kRight = {kExtendedPrefix, kScanRight};
const Codes kPgUp = {kExtendedPrefix, kScanPgUp}, kHome = {kExtendedPrefix, kScanHome};
const Codes kPgDn = {kExtendedPrefix, kScanPgDn}, kEnd = {kExtendedPrefix, kScanEnd};

std::vector<Codes> AsCodes(const std::vector<KeyCodes>& keys) {
    std::vector<Codes> out;
    for (const KeyCodes& k : keys) out.push_back(k.AsVector());
    return out;
}

TEST(PadControls, EachPlayersPadPlaysThatPlayersDefaultKeys) {
    struct Case {
        PadButton button;
        Codes player1, player2;
    };
    const Case cases[] = {
        {PadButton::DpadLeft, kLeft, {'a'}},      {PadButton::DpadRight, kRight, {'d'}},
        {PadButton::DpadUp, kUp, {'w'}},          {PadButton::DpadDown, kDown, {'x'}},
        {PadButton::RightShoulder, kPgUp, {'e'}}, {PadButton::LeftShoulder, kHome, {'q'}},
        {PadButton::X, kPgDn, {'c'}},             {PadButton::Y, kEnd, {'z'}},
        {PadButton::A, {kEnter}, {kSpace}},       {PadButton::Start, {kEsc}, {kEsc}},
        {PadButton::Back, {kEsc}, {kEsc}},        {PadButton::B, {}, {}},
        {PadButton::Guide, {}, {}},
    };
    // Player 1 thrusts with j on the keyboard: the pad still gives Up.
    Controls c{KeyMap(ChooseKeys({{0, Action::Thrust, 13}}).keys)};
    // Each button is let go before the next goes down, so no press meets another button still
    // holding the same key, as Start and Back would with Esc. A release that failed to register
    // would leave a repeat due and show in the NextDue check after the loop.
    for (const Case& k : cases) {
        EXPECT_EQ(c.PadDown(0, k.button, 0).AsVector(), k.player1) << PadButtonName(k.button);
        EXPECT_EQ(c.PadDown(1, k.button, 0).AsVector(), k.player2) << PadButtonName(k.button);
        c.PadUp(0, k.button);
        c.PadUp(1, k.button);
    }
    EXPECT_EQ(c.NextDue(), Typematic::kNever) << "every button was let go";
}

TEST(PadControls, ButtonsOfOnesOwn) {
    const ChosenKeys buttons = ChoosePadButtons({{1, Action::Thrust, static_cast<int>(PadButton::B)},
                                                 {1, Action::Brake, static_cast<int>(PadButton::A)}});
    // Stops the test here if the list is empty, since refused[0] is read next. The refused choice
    // leaves A with its default, and the choice of B still counts.
    ASSERT_EQ(buttons.refused.size(), 1u) << "A is player 2's confirm";
    EXPECT_EQ(buttons.refused[0].otherAction, Action::Confirm);
    Controls c{KeyMap(), buttons.keys};
    EXPECT_EQ(c.PadDown(1, PadButton::B, 0).AsVector(), Codes{'w'});
    EXPECT_EQ(c.PadDown(1, PadButton::A, 0).AsVector(), Codes{kSpace});
    EXPECT_EQ(c.PadDown(0, PadButton::B, 0).count, 0) << "player 1's pad keeps its own buttons";
    EXPECT_EQ(PadButtonNamed("RightTrigger"), static_cast<int>(PadButton::RightTrigger));
    // Names must match in case as well.
    EXPECT_EQ(PadButtonNamed("start"), std::nullopt);
    EXPECT_EQ(PadButtonNamed("dpup"), std::nullopt);
}

TEST(PadControls, TheStickPressesPastItsDeadZoneAndLetsGoWellInside) {
    // Pressing and letting go have different limits: a press needs more than 15000 and comes by
    // 20000, while a held direction survives 14000 and ends by 11000. The gap keeps a stick
    // resting near one limit from firing again and again.
    Controls c;
    using Axis = Controls::PadAxis;
    EXPECT_EQ(c.PadMoved(0, Axis::StickX, -15000, 0).count, 0) << "inside the dead zone";
    EXPECT_EQ(c.PadMoved(0, Axis::StickX, -20000, 0).AsVector(), kLeft);
    EXPECT_EQ(c.PadMoved(0, Axis::StickX, -14000, 0).count, 0) << "still held";
    EXPECT_EQ(c.PadMoved(0, Axis::StickX, -20000, 0).count, 0) << "held, not pressed again";
    EXPECT_EQ(c.PadMoved(0, Axis::StickX, -11000, 0).count, 0);
    EXPECT_EQ(c.PadMoved(0, Axis::StickX, -20000, 0).AsVector(), kLeft) << "let go, then pressed again";
    // One movement from full left to full right has to let go of Left and press Right in the same
    // call, with no reading near the centre between them.
    EXPECT_EQ(c.PadMoved(0, Axis::StickX, 32767, 0).AsVector(), kRight) << "straight across";
    // Negative Y is up. -32768 has no positive counterpart in 16 bits, so the end of the range is
    // worth a case of its own.
    EXPECT_EQ(c.PadMoved(0, Axis::StickY, -32768, 0).AsVector(), kUp);
    EXPECT_EQ(c.PadMoved(1, Axis::StickY, 30000, 0).AsVector(), Codes{'x'});
    EXPECT_EQ(c.PadMoved(1, Axis::RightTrigger, 10000, 0).count, 0);
    EXPECT_EQ(c.PadMoved(1, Axis::RightTrigger, 30000, 0).count, 0) << "no action on the trigger";
}

TEST(PadControls, TheDpadAndTheStickHoldOneDirection) {
    Controls c;
    EXPECT_EQ(c.PadDown(0, PadButton::DpadUp, 0).AsVector(), kUp);
    EXPECT_EQ(c.PadMoved(0, Controls::PadAxis::StickY, -30000, Ms(100)).count, 0) << "already held";
    // The direction was pressed at 0 and the stick joined at 100 ms. A clock started afresh by the
    // stick would first repeat at 600 ms, and nothing would be due at 500.
    c.PadUp(0, PadButton::DpadUp);
    // Still held by the stick, on the d-pad's clock.
    EXPECT_EQ(AsCodes(c.Due(Ms(500), {})), std::vector<Codes>{kUp});
    // The centred stick is the last holder to let go, before the repeat due at 591.7 ms, so
    // nothing more may come.
    c.PadMoved(0, Controls::PadAxis::StickY, 0, Ms(550));
    EXPECT_TRUE(c.Due(Ms(2000), {}).empty());
}

TEST(PadControls, HeldButtonsOfBothPadsRepeatEachOnItsOwnUntilAPadGoes) {
    Controls c;
    c.PadDown(0, PadButton::RightShoulder, 0);
    c.PadDown(1, PadButton::DpadLeft, Ms(200));
    // Player 1 at 500, 591.7, 683.5; player 2 at 700.
    const std::vector<Codes> want = {kPgUp, kPgUp, kPgUp, {'a'}};
    EXPECT_EQ(AsCodes(c.Due(Ms(700), {})), want);
    // Only pad 0's buttons are dropped. Were its shoulder still held, PgUp would come again at
    // 775.2, 866.9 and 958.7 ms among the other pad's repeats.
    c.PadGone(0);
    // The d-pad's next repeats fall at 791.7, 883.5 and 975.2 ms, and this reads up to 976.2; the
    // extra millisecond keeps rounding from losing the last one.
    EXPECT_EQ(AsCodes(c.Due(Ms(701 + 3 * kPeriodMs), {})), (std::vector<Codes>{{'a'}, {'a'}, {'a'}}));
    // Back again, its buttons play from a fresh press.
    EXPECT_EQ(c.PadDown(0, PadButton::RightShoulder, Ms(1000)).AsVector(), kPgUp);
}

TEST(PadSeats, FirstPadPlayerOneNextPlayerTwoAndAReturningPadGetsItsPlayerBack) {
    PadSeats seats;
    EXPECT_EQ(seats.Connect("pad A"), 0);
    EXPECT_EQ(seats.Connect("pad B"), 1);
    EXPECT_EQ(seats.Connect("pad C"), -1) << "two players, two pads";
    // Disconnect takes the player number that Connect returned, not the pad's name.
    seats.Disconnect(0);
    seats.Disconnect(1);
    // Both places are free here, so simply taking the first would give 0; the pad's earlier place
    // has to win.
    EXPECT_EQ(seats.Connect("pad B"), 1) << "B comes back first and plays player 2 again";
    EXPECT_EQ(seats.Connect("pad C"), 0);
    seats.Disconnect(0);
    // Pad C held place 0 last, yet pad A gets it because B still has the other one.
    EXPECT_EQ(seats.Connect("pad A"), 0) << "the free place, whoever had it before";
}

}  // namespace
}  // namespace spaceduel
