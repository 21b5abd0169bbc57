#pragma once
// The page's duel against a friend through a room server: this page makes
// a room and shows the invitation (the room's code, which the server is
// told, and the duel's code, which only the friend is), or joins the room
// an invitation names. Always relayed by the server, locked end to end with
// the duel's code. The server is reached over a WebSocket, at the page's
// setting.

#include <optional>
#include <string>
#include <string_view>

#include "platform/machine/machine.h"
#include "platform/net/room_message.h"
#include "platform/web/web_platform.h"

namespace spaceduel {

// What the page's words say of a room duel: "room=new" makes one,
// "room=CODE" with "duel=CODE" joins one, "server=ws://HOST:PORT/" (or
// wss://) is where the server listens.
struct RoomWords {
    std::string server;
    std::optional<RoomCode> room;  // none: make a room
    std::string duel;              // joining: the duel's code, as shown
};

// The words as given (each empty where the page gave none) as a room duel;
// none, and one line in `error`, when they name none that can be played.
std::optional<RoomWords> RoomWordsFrom(std::string_view room, std::string_view duel, std::string_view server,
                                       std::string& error);

// A typed invitation ([SERVER/]ROOM/DUEL) as a room duel: its server is
// reached as the page reaches its own (`pageServer`'s way and path), or the
// page's own serves where it names none.
std::optional<RoomWords> RoomWordsOfInvitation(std::string_view typed, std::string_view pageServer,
                                               std::string& error);
// Empty when `typed` is an invitation; else the line saying why not.
std::string InvitationTrouble(const std::string& typed);

// A pause here pauses the friend's page too, and the friend's pause this
// one, while a room duel is on.
MachineOptions RoomDuelPause();

// Plays the duel to its end, recorded into `recordingPath`; what ended it
// early stays on the picture until Esc.
void PlayRoomDuel(WebPlatform& page, const RoomWords& words, const std::string& recordingPath);

}  // namespace spaceduel
