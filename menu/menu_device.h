#pragma once
// What the menu needs of the machine beyond the game's own door (keys read
// with WaitKey, the picture drawn into Screen()): keys as themselves for
// typing and for choosing one's own keys, and a place to keep those.

#include <functional>
#include <string>

#include "platform/pc/key_bindings.h"

namespace spaceduel {

struct MenuDevice {
    // While true, every key gives its own codes (a name or an address is
    // typed); while false, the players' own keys play their actions.
    std::function<void(bool asItself)> typing;
    // The next key or pad button as itself (Machine::NextPress).
    std::function<Press()> nextPress;
    // Puts the players' new keys in force and keeps them; empty, or one
    // line saying why they could not be kept.
    std::function<std::string(const ActionKeys& keys, const ActionKeys& padButtons)> keepKeys;
    // Reads a typed invitation to a friend's room: empty when it is one,
    // else the line saying why not.
    std::function<std::string(const std::string& typed)> checkInvitation;
    // Reads a typed room to watch ([SERVER/]ROOM) the same way.
    std::function<std::string(const std::string& typed)> checkWatchedRoom;
};

}  // namespace spaceduel
