#pragma once
// The players' hands turned into the keys the game reads: every press of a
// key or a pad's button becomes the codes of the key it counts as, and
// every held key, button or stick direction repeats on its own typematic
// clock. Whatever comes out goes into the one type-ahead, so the game, the
// recording and a replay see the same keys.

#include <array>
#include <map>
#include <vector>

#include "platform/pc/device_clock.h"
#include "platform/pc/key_bindings.h"
#include "platform/pc/key_table.h"
#include "platform/pc/typematic.h"

namespace spaceduel {

class Controls {
public:
    Controls() : Controls(KeyMap()) {}
    // With the players' own keys: a key an action was put on gives the codes
    // of the action's own key. With Ctrl or Alt held every key is itself, so
    // Ctrl-Q is always the key marked Q.
    // A pad plays its player's actions as their default keys, whatever the
    // keyboard's are; `padButtons` as DefaultPadButtons().
    explicit Controls(const KeyMap& keys, const ActionKeys& padButtons = DefaultPadButtons());

    // A key went down: the key at `hidUsage`, labelled `label` in the
    // player's layout (0: no character), with `mods` held. Returns the codes
    // for the game; none for a modifier or a key that gives nothing.
    KeyCodes KeyDown(int hidUsage, char32_t label, KeyModifiers mods, Nanos now);
    void KeyUp(int hidUsage);
    // The keys' and buttons' ups will go elsewhere (the window lost the
    // keyboard): everything held is let go.
    void ReleaseAll();

    // Player `player`'s pad (0 or 1): a button went down or up.
    KeyCodes PadDown(int player, PadButton button, Nanos now);
    void PadUp(int player, PadButton button);
    // An axis moved: the stick's -32768..32767 (y grows downwards), a
    // trigger's 0..32767. The codes of a direction or trigger it presses.
    enum class PadAxis { StickX, StickY, LeftTrigger, RightTrigger };
    KeyCodes PadMoved(int player, PadAxis axis, int value, Nanos now);
    // The pad is gone: whatever it held is let go.
    void PadGone(int player);

    // How far the stick or a trigger must go to press, and come back to
    // let go: a stick at rest, or a hand resting on it, presses nothing.
    static constexpr int kPressedPast = 16000;
    static constexpr int kReleasedWithin = 12000;

    // Every repeat due by `now`, oldest first, with the modifiers held now.
    std::vector<KeyCodes> Due(Nanos now, KeyModifiers mods);
    Nanos NextDue() const { return typematic_.NextDue(); }
    // The machine stood still: no repeat is made up for the stop.
    void Delay(Nanos by) { typematic_.Delay(by); }

private:
    // A held input: a key's place, or a pad's button or direction.
    struct Held {
        int key;   // the key its press counts as
        bool pad;  // a pad's: no modifiers, no keys of one's own
    };
    enum Direction { kLeft, kRight, kUp, kDown, kDirections };

    KeyCodes Codes(const Held& held, KeyModifiers mods) const;
    KeyCodes PadPress(int input, int key, Nanos now);
    void PadRelease(int input);
    KeyCodes SetDirection(int player, Direction d, bool byStick, bool on, Nanos now);

    KeyMap keys_;
    std::array<std::array<int, kPadButtonCount>, kPlayerCount> padKeys_{};  // button -> key, 0: none
    // Each player's d-pad and stick, by direction; either holds it.
    std::array<std::array<bool, kDirections>, kPlayerCount> dpad_{}, stick_{};
    std::array<std::array<bool, 2>, kPlayerCount> triggers_{};
    Typematic typematic_;       // held inputs
    std::map<int, Held> held_;  // input -> what it counts as
};

}  // namespace spaceduel
