#pragma once
// The menu's screen for a duel against a friend through a room server:
// make a room (the friend is then given its invitation), join the room of
// an invitation typed on the screen, or watch a room by its code.

#include <string>

#include "menu/menu_device.h"

namespace spaceduel {

struct FriendChoice {
    enum class End { MakeRoom, Join, WatchRoom, Back, Quit } end = End::Back;
    std::string typed;  // for Join the invitation, for WatchRoom the room, as typed
};

// A typed line is read by the device's check for its row (checkInvitation,
// checkWatchedRoom): the line saying why it cannot be taken is shown under
// the screen.
FriendChoice ChooseFriendWay(const MenuDevice& device);

}  // namespace spaceduel
