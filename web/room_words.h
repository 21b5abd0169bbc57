#pragma once
// What the page's words say of a duel against a friend through a room
// server: the room (a new one, or a code with the duel's code), and the
// server's WebSocket address. Plain text in, a line out for what cannot be
// played; built natively too, for its tests.

#include <optional>
#include <string>
#include <string_view>

#include "platform/net/room_message.h"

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
// reached as the page reaches its own (`pageServer`'s way and path); where
// it names none, the page's own is.
std::optional<RoomWords> RoomWordsOfInvitation(std::string_view typed, std::string_view pageServer,
                                               std::string& error);
// Empty when `typed` is an invitation; else the line saying why not.
std::string InvitationTrouble(const std::string& typed);

// What the page's words say of watching a room: "watch=ROOM" (the page's
// link) or "watch=SERVER/ROOM" (typed in the menu: an invitation's words
// without the duel's code, which a watcher needs not; a whole invitation
// names its room as well), its server reached as the page reaches its own
// (`pageServer`).
struct RoomWatchWords {
    std::string server;
    RoomCode room{};
};
std::optional<RoomWatchWords> RoomWatchWordsFrom(std::string_view watch, std::string_view pageServer,
                                                 std::string& error);
// Empty when `typed` names a room to watch; else the line saying why not.
std::string WatchedRoomTrouble(const std::string& typed);

}  // namespace spaceduel
