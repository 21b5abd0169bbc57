#pragma once
// The players' own keys and pad buttons in the settings file, one section a
// player for each:
//   [keys.player1]
//   thrust = j
//   brake = Up
//   [pad.player2]
//   thrust = b
// Names are the actions of key_bindings.h (turn_left, turn_right, thrust,
// brake, right_weapon, left_weapon, special1, special2, confirm) and its
// names of keys and buttons. Other sections are not looked at here. The
// window keeps them in its settings file, the page in its storage; both
// read them here.

#include <string>
#include <vector>

#include "core/setting_entry.h"
#include "platform/pc/key_bindings.h"

namespace spaceduel {

struct ControlSettings {
    ActionKeys keys = DefaultKeys();
    ActionKeys padButtons = DefaultPadButtons();
    bool operator==(const ControlSettings&) const = default;
};

struct LoadedControls {
    ControlSettings controls;
    // One line each, naming the section and the binding: a name that is no
    // action, a value that names no key, an action given twice, a key that
    // another action has. Such an action keeps its default key.
    std::vector<std::string> problems;
};

// The sections read here, in lower case: keys.player1, keys.player2,
// pad.player1, pad.player2.
const std::vector<std::string>& ControlSections();

// Reads the sections from the settings as written, in their order.
LoadedControls ReadControls(const std::vector<SettingEntry>& entries);

}  // namespace spaceduel
