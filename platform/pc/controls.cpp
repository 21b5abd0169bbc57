/*
 * Turns key and pad events into the key codes the game reads. Each held input, from keyboard or
 * pad, has an entry in `held_` with the key it counts as, and `typematic_` decides when it
 * repeats; Due looks its inputs up in `held_` to make the repeated codes. Pads act as keyboards: a
 * button, direction or trigger presses a default key of its player. Each press therefore needs its
 * release, or ReleaseAll or PadGone in its place, to stop the repeats.
 */
#include "platform/pc/controls.h"

#include <cstddef>

namespace spaceduel {

namespace {

// The range test relies on the eight modifier usages being consecutive.
bool IsModifier(int hidUsage) { return hidUsage >= usage::kLeftCtrl && hidUsage <= usage::kRightGui; }

constexpr int kEscKey = 41;  // Start and Back: on from the controls screen and the settlement

// A pad's inputs are held apart from the keyboard's places (below 256):
// each player's buttons, then its four directions.
constexpr int kPadInputs = 0x10000;
// Within a player's 0x100 places buttons count from 0 and directions from 0x40, so button numbers
// must stay below 0x40. Button 3 of player 1 is 0x10000 + 0x100 + 3 = 0x10103.
constexpr int kDirectionInputs = 0x40;
int PadInput(int player, int index) { return kPadInputs + player * 0x100 + index; }

// Indexed by Direction, so its order must follow that enum's values.
constexpr Action kDirectionAction[] = {Action::TurnLeft, Action::TurnRight, Action::Thrust, Action::Brake};

int DefaultKey(int player, Action action) {
    return DefaultKeys()[static_cast<size_t>(player)][static_cast<size_t>(action)];
}

}  // namespace

Controls::Controls(const KeyMap& keys, const ActionKeys& padButtons) : keys_(keys) {
    for (size_t p = 0; p < kPlayerCount; ++p) {
        for (size_t a = 0; a < kPlayerActionCount; ++a) {
            const int button = padButtons[p][a];
            // Skips an action that has no button. If two actions share one, the later action wins.
            if (button >= 0 && button < kPadButtonCount)
                padKeys_[p][static_cast<size_t>(button)] = DefaultKey(static_cast<int>(p), static_cast<Action>(a));
        }
        // Set after the bindings, so Start and Back give Esc even if an action was bound to them.
        padKeys_[p][static_cast<size_t>(PadButton::Start)] = kEscKey;
        padKeys_[p][static_cast<size_t>(PadButton::Back)] = kEscKey;
    }
}

KeyCodes Controls::KeyDown(int hidUsage, char32_t label, KeyModifiers mods, Nanos now) {
    // A modifier makes no code alone; it takes effect through `mods` when another key is pressed
    // or repeats.
    if (IsModifier(hidUsage)) return {};
    const int key = KeyForPress(hidUsage, label);
    if (key == 0) return {};
    // The key keeps what it counted as at its press until it comes up, so a
    // layout switched meanwhile cannot make its repeats another key's.
    const Held& held = held_.emplace(hidUsage, Held{key, false}).first->second;
    typematic_.Press(hidUsage, now);
    return Codes(held, mods);
}

KeyCodes Controls::Codes(const Held& held, KeyModifiers mods) const {
    // A pad's key is already one of the default keys, so it goes past the player's key map, which
    // could turn it into another. Modifiers held on the keyboard are left out as well.
    if (held.pad) return TranslateKey(held.key, {});
    // With Ctrl or Alt the key counts as itself, whatever the player has bound to it.
    if (mods.ctrl || mods.alt) return TranslateKey(held.key, mods);
    return TranslateKey(keys_.Map(held.key), mods);
}

void Controls::KeyUp(int hidUsage) {
    held_.erase(hidUsage);
    typematic_.Release(hidUsage);
}

void Controls::ReleaseAll() {
    held_.clear();
    typematic_.ReleaseAll();
    // With these cleared, a stick still pushed over counts as a new press at its next move.
    dpad_ = {};
    stick_ = {};
    triggers_ = {};
}

std::vector<KeyCodes> Controls::Due(Nanos now, KeyModifiers mods) {
    std::vector<KeyCodes> keys;
    for (int input : typematic_.Due(now)) {
        const auto it = held_.find(input);
        // Guards against a repeat for an input that is no longer held.
        if (it == held_.end()) continue;
        // Worked out afresh with the present modifiers, so pressing Ctrl during a repeat changes
        // the codes that follow.
        if (const KeyCodes codes = Codes(it->second, mods); codes.count > 0) keys.push_back(codes);
    }
    return keys;
}

// ---- pads -------------------------------------------------------------------

KeyCodes Controls::PadPress(int input, int key, Nanos now) {
    // A second press of a held input gives no code and does not restart its repeat.
    if (held_.contains(input)) return {};
    held_.emplace(input, Held{key, true});
    typematic_.Press(input, now);
    return TranslateKey(key, {});
}

void Controls::PadRelease(int input) {
    held_.erase(input);
    typematic_.Release(input);
}

KeyCodes Controls::SetDirection(int player, Direction d, bool byStick, bool on, Nanos now) {
    const auto p = static_cast<size_t>(player);
    // The D-pad and the stick share one input per direction. With both held left, letting go of
    // one leaves `is` true and nothing happens; only when the second lets go is the key released.
    const bool was = dpad_[p][d] || stick_[p][d];
    (byStick ? stick_ : dpad_)[p][d] = on;
    const bool is = dpad_[p][d] || stick_[p][d];
    const int input = PadInput(player, kDirectionInputs + d);
    if (is && !was) return PadPress(input, DefaultKey(player, kDirectionAction[d]), now);
    if (was && !is) PadRelease(input);
    return {};
}

KeyCodes Controls::PadDown(int player, PadButton button, Nanos now) {
    if (player < 0 || player >= kPlayerCount) return {};
    switch (button) {
        case PadButton::DpadLeft: return SetDirection(player, kLeft, false, true, now);
        case PadButton::DpadRight: return SetDirection(player, kRight, false, true, now);
        case PadButton::DpadUp: return SetDirection(player, kUp, false, true, now);
        case PadButton::DpadDown: return SetDirection(player, kDown, false, true, now);
        default: break;
    }
    const int key = padKeys_[static_cast<size_t>(player)][static_cast<size_t>(button)];
    if (key == 0) return {};
    return PadPress(PadInput(player, static_cast<int>(button)), key, now);
}

void Controls::PadUp(int player, PadButton button) {
    if (player < 0 || player >= kPlayerCount) return;
    switch (button) {
        // The time 0 is never used: turning a source off cannot start a press.
        case PadButton::DpadLeft: SetDirection(player, kLeft, false, false, 0); return;
        case PadButton::DpadRight: SetDirection(player, kRight, false, false, 0); return;
        case PadButton::DpadUp: SetDirection(player, kUp, false, false, 0); return;
        case PadButton::DpadDown: SetDirection(player, kDown, false, false, 0); return;
        default: PadRelease(PadInput(player, static_cast<int>(button)));
    }
}

KeyCodes Controls::PadMoved(int player, PadAxis axis, int value, Nanos now) {
    if (player < 0 || player >= kPlayerCount) return {};
    const auto p = static_cast<size_t>(player);
    // Past the dead zone it presses; it lets go only well back inside it,
    // so a stick held near the edge does not flutter.
    auto pressed = [](bool was, int pull) { return was ? pull > kReleasedWithin : pull > kPressedPast; };
    if (axis == PadAxis::StickX || axis == PadAxis::StickY) {
        const Direction less = axis == PadAxis::StickX ? kLeft : kUp;
        const Direction more = axis == PadAxis::StickX ? kRight : kDown;
        // Each axis is two opposite directions, the lower one seeing the value negated. At -20000
        // the left direction sees a pull of 20000 and the right one -20000, so both are updated by
        // every move and a swing across the centre releases one side and presses the other.
        KeyCodes codes = SetDirection(player, less, true, pressed(stick_[p][less], -value), now);
        const KeyCodes other = SetDirection(player, more, true, pressed(stick_[p][more], value), now);
        return codes.count > 0 ? codes : other;
    }
    const size_t side = axis == PadAxis::RightTrigger ? 1 : 0;
    const PadButton button = side == 1 ? PadButton::RightTrigger : PadButton::LeftTrigger;
    const bool was = triggers_[p][side];
    triggers_[p][side] = pressed(was, value);
    // Only a change of state is passed on, so the many moves of a trigger being pulled make one
    // press.
    if (triggers_[p][side] && !was) return PadDown(player, button, now);
    if (was && !triggers_[p][side]) PadUp(player, button);
    return {};
}

void Controls::PadGone(int player) {
    if (player < 0 || player >= kPlayerCount) return;
    const auto p = static_cast<size_t>(player);
    // Covers the player's whole range, buttons and directions together; releasing an input that is
    // not held does nothing.
    for (int i = 0; i < 0x100; ++i) PadRelease(PadInput(player, i));
    dpad_[p] = {};
    stick_[p] = {};
    triggers_[p] = {};
}

}  // namespace spaceduel
