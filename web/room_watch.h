#pragma once
// The page watching a friend's room: the room server asked over a
// WebSocket, then the room's stream played as a growing recording, caught
// up unseen from the start and followed a few seconds behind, as the
// window's watcher does. The page holds no seat: none of its keys reach
// the room.

#include "platform/web/web_platform.h"
#include "web/room_words.h"

namespace spaceduel {

// Watches to the duel's end (or the watcher's Esc); false, with one line
// said, when the room cannot be watched at all.
bool WatchRoom(WebPlatform& page, const RoomWatchWords& words);

}  // namespace spaceduel
