#pragma once
// What a host of a room gives the friend it plays: the room's code, which
// the room server is told, and the duel's code, which locks the link
// between the two players and is never told to the server (so the server
// can neither read their duel nor stand in for either). Written
//
//     [SERVER/]ROOM/DUEL        e.g.  rooms.example.org/HJK7MN/K7Q-4MZ
//
// SERVER is HOST, HOST:PORT, [IPV6] or [IPV6]:PORT; without it the player's
// own server setting stands. Watching takes the same words without the
// duel's code (SERVER/ROOM). A page's link carries the room in its query
// (?room=HJK7MN) and the duel's code in its fragment (#K7Q-4MZ), which a
// browser never sends to anyone.

#include <optional>
#include <string>
#include <string_view>

#include "platform/net/room_message.h"

namespace spaceduel {

struct RoomInvitation {
    std::string server;  // as written, HOST[:PORT]; empty: the setting's
    RoomCode room{};
    std::string duel;  // as DuelCodeFrom shows it
    bool operator==(const RoomInvitation&) const = default;
};

// The invitation as typed: codes in either case, the duel's with or
// without its dash; nothing, and one line in `error`, when it is none.
std::optional<RoomInvitation> ParseRoomInvitation(std::string_view typed, std::string& error);

// As it is shown and typed again.
std::string RoomInvitationText(const RoomInvitation& invitation);

}  // namespace spaceduel
