#pragma once
// The menu's screen for a duel against a friend through a room server:
// make a room (the friend is then given its invitation), or join the room
// of an invitation typed on the screen.

#include <functional>
#include <string>

#include "menu/menu_device.h"

namespace spaceduel {

struct FriendChoice {
    enum class End { MakeRoom, Join, Back, Quit } end = End::Back;
    std::string invitation;  // for Join, as typed
};

// `check` reads a typed invitation: empty when it is one, else the line
// saying why not, shown under the screen.
FriendChoice ChooseFriendWay(const MenuDevice& device, const std::function<std::string(const std::string&)>& check);

}  // namespace spaceduel
