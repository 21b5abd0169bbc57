#pragma once
// The keys screen: each action of each player, on the keyboard and on the
// player's pad, and the key or button it is on. Taking one asks for a new
// key (or button) pressed there and then; one that another action still
// has is refused as the settings file refuses it, and one that stands is
// put in force and kept at once.

#include "menu/menu_device.h"
#include "platform/pc/key_bindings.h"

namespace spaceduel {

struct PlayerKeys {
    ActionKeys keys = DefaultKeys();
    ActionKeys padButtons = DefaultPadButtons();
};

// The columns: player 1's keys, player 2's, player 1's pad, player 2's pad.
inline constexpr int kKeysColumns = 4;

// The keys `keys` put in force and `kept` as changed here, until Esc (or
// the screen's "back"); false when Ctrl-Q asks to leave the game.
bool RunKeysScreen(PlayerKeys& keys, const MenuDevice& device);

// Player `player`'s `action` put on `press` (a key for a keyboard column,
// a button for a pad's): the keys then in force, or the one line that
// refuses it.
struct KeyChange {
    bool taken = false;
    PlayerKeys keys;
    std::string refusal;
};
KeyChange ChangeKey(const PlayerKeys& keys, int column, Action action, const Press& press);

}  // namespace spaceduel
