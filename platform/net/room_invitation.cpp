/*
 * Turns a typed invitation into its parts and back into text. Parsing works from the right, since
 * the two codes come last and the server is optional: the last slash cuts off the duel's code, the
 * one before it the room's, and what is left is the server. The first part that does not parse
 * ends it with a line in `error`.
 */
#include "platform/net/room_invitation.h"

#include "core/printable_text.h"
#include "platform/net/duel_code.h"
#include "platform/net/host_port.h"

namespace spaceduel {

std::optional<RoomInvitation> ParseRoomInvitation(std::string_view typed, std::string& error) {
    while (!typed.empty() && typed.front() == ' ') typed.remove_prefix(1);
    while (!typed.empty() && typed.back() == ' ') typed.remove_suffix(1);
    const size_t duelSlash = typed.rfind('/');
    if (duelSlash == std::string_view::npos) {
        error = "an invitation is the room's code and the duel's, as in HJK7MN/K7Q-4MZ, not " + PrintableQuote(typed);
        return std::nullopt;
    }
    const std::string_view before = typed.substr(0, duelSlash);
    const size_t roomSlash = before.rfind('/');
    // For "rooms.example.org/HJK7MN/K7Q-4MZ", `before` is "rooms.example.org/HJK7MN" and the room
    // is what follows its slash; for "HJK7MN/K7Q-4MZ" there is no second slash and `before` is the
    // room itself.
    const std::string_view roomText = roomSlash == std::string_view::npos ? before : before.substr(roomSlash + 1);
    RoomInvitation invitation;
    const std::optional<RoomCode> room = ParseRoomCode(std::string(roomText));
    if (!room) {
        error = "a room's code is six letters and digits such as HJK7MN, not " + PrintableQuote(roomText);
        return std::nullopt;
    }
    invitation.room = *room;
    const std::optional<std::string> duel = DuelCodeFrom(typed.substr(duelSlash + 1));
    if (!duel) {
        error = "a duel's code is six letters and digits such as K7Q-4MZ, not " +
                PrintableQuote(typed.substr(duelSlash + 1));
        return std::nullopt;
    }
    invitation.duel = *duel;
    if (roomSlash != std::string_view::npos) {
        const std::string_view server = before.substr(0, roomSlash);
        std::string why;
        // Only checks the form: the parsed result is dropped and the server kept as typed, so a
        // port left out stays left out.
        if (!ParseHostPort(server, 1, why)) {
            error = "the invitation's server: " + why;
            return std::nullopt;
        }
        invitation.server = std::string(server);
    }
    return invitation;
}

std::string RoomInvitationText(const RoomInvitation& invitation) {
    const std::string codes = CodeText(invitation.room) + "/" + invitation.duel;
    // An empty server drops its slash too, so the text parses again as an invitation without one.
    return invitation.server.empty() ? codes : invitation.server + "/" + codes;
}

}  // namespace spaceduel
