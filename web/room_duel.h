#pragma once
// The page's duel against a friend through a room server: this page makes
// a room and shows the invitation (the room's code, which the server is
// told, and the duel's code, which only the friend is), or joins the room
// an invitation names. Always relayed by the server, locked end to end with
// the duel's code. The server is reached over a WebSocket, at the page's
// setting.

#include <string>

#include "platform/machine/machine.h"
#include "platform/web/web_platform.h"
#include "web/room_words.h"

namespace spaceduel {

// A pause here pauses the friend's page too, and the friend's pause this
// one, while a room duel is on.
MachineOptions RoomDuelPause();

// Plays the duel to its end, recorded into `recordingPath`; what ended it
// early stays on the picture until Esc.
void PlayRoomDuel(WebPlatform& page, const RoomWords& words, const std::string& recordingPath);

}  // namespace spaceduel
