/*
 * Turns words from the page's address or the menu into a checked room duel or room to watch, or
 * into one line saying what is wrong with them. Typed text is parsed into a room and perhaps a
 * server's host, the host is set into the page's own server address, and the resulting address is
 * checked as a whole. An invitation ends in the same checks as separately given words. The two
 * functions that return a trouble line run just the parse, so text they accept can still be
 * refused once the page's server is known.
 */
#include "web/room_words.h"

#include "core/printable_text.h"
#include "platform/net/duel_code.h"
#include "platform/net/host_port.h"
#include "platform/net/room_invitation.h"

namespace spaceduel {

namespace {

// A server's address is a WebSocket's, and short.
constexpr size_t kMostServerLength = 200;

bool IsServerAddress(std::string_view url) {
    const bool ws = url.starts_with("ws://") || url.starts_with("wss://");
    // Without a "//" the find gives npos and the sum wraps round to 1; that does no harm, since
    // `ws` is then false and is tested first.
    const size_t host = url.find("//") + 2;
    if (!ws || url.size() <= host || url.size() > kMostServerLength) return false;
    // A byte beyond ASCII is refused whether char is signed or not: it is either negative, so
    // below the space, or above '~'.
    for (const char c : url)
        if (c <= ' ' || c > '~') return false;
    return true;
}

std::string NoServerLine(std::string_view server) {
    return "server= wants a room server's address, ws://HOST:PORT/ or wss://HOST/PATH, not " +
           PrintableQuote(std::string(server));
}

// The page's server's way (ws or wss) and path, at `host`; the page's own
// server where `host` is empty.
std::string ServerAt(std::string_view pageServer, const std::string& host) {
    std::string server(pageServer);
    // An unfit page address goes back untouched even when a host was named, so that the caller's
    // own check refuses it and quotes it.
    if (host.empty() || !IsServerAddress(pageServer)) return server;
    const size_t at = server.find("//") + 2;
    const size_t path = server.find('/', at);
    return server.substr(0, at) + host + (path == std::string::npos ? "/" : server.substr(path));
}

// The room and the server it is on (empty: the page's), of [SERVER/]ROOM,
// or of a whole invitation, [SERVER/]ROOM/DUEL, which names its room too.
struct TypedRoom {
    std::string server;
    RoomCode room{};
};
std::optional<TypedRoom> WatchedRoomOf(std::string_view typed, std::string& error) {
    while (!typed.empty() && typed.front() == ' ') typed.remove_prefix(1);
    while (!typed.empty() && typed.back() == ' ') typed.remove_suffix(1);
    const size_t slash = typed.rfind('/');
    if (slash != std::string_view::npos) {
        const std::string_view before = typed.substr(0, slash);
        const size_t roomSlash = before.rfind('/');
        const std::string_view last = roomSlash == std::string_view::npos ? before : before.substr(roomSlash + 1);
        // The part before the last slash tells the two forms apart: in HJK7MN/K7Q-4MZ it is a
        // room's code, so the whole is read as an invitation and its duel's code dropped; in
        // SERVER/HJK7MN it is not, and the room is what follows the slash.
        if (ParseRoomCode(std::string(last))) {
            const std::optional<RoomInvitation> invitation = ParseRoomInvitation(typed, error);
            if (!invitation) return std::nullopt;
            return TypedRoom{invitation->server, invitation->room};
        }
    }
    const std::string_view roomText = slash == std::string_view::npos ? typed : typed.substr(slash + 1);
    const std::optional<RoomCode> room = ParseRoomCode(std::string(roomText));
    if (!room) {
        error = "a room to watch is its code of six letters and digits, as in HJK7MN or SERVER/HJK7MN, not " +
                PrintableQuote(typed);
        return std::nullopt;
    }
    TypedRoom watched;
    watched.room = *room;
    if (slash != std::string_view::npos) {
        const std::string_view server = typed.substr(0, slash);
        std::string why;
        // Just the verdict is used here: the server is kept as typed, for ServerAt to set into the
        // page's address.
        if (!ParseHostPort(server, 1, why)) {
            error = "the room's server: " + why;
            return std::nullopt;
        }
        watched.server = std::string(server);
    }
    return watched;
}

}  // namespace

std::optional<RoomWords> RoomWordsFrom(std::string_view room, std::string_view duel, std::string_view server,
                                       std::string& error) {
    RoomWords words;
    if (!IsServerAddress(server)) {
        error = NoServerLine(server);
        return std::nullopt;
    }
    words.server = server;
    if (room == "new") {
        if (!duel.empty()) {
            error = "a new room draws its own duel's code: duel= is for joining a room";
            return std::nullopt;
        }
        // `room` and `duel` stay empty here, which is how the caller knows to make a room.
        return words;
    }
    words.room = ParseRoomCode(std::string(room));
    if (!words.room) {
        error = "room= wants new or a room's code of six letters and digits, not " + PrintableQuote(std::string(room));
        return std::nullopt;
    }
    const std::optional<std::string> code = DuelCodeFrom(duel);
    if (!code) {
        error = duel.empty() ? "the invitation has no duel's code (the link's part after #)"
                             : "the duel's code is six letters and digits such as K7Q-4MZ, not " +
                                   PrintableQuote(std::string(duel));
        return std::nullopt;
    }
    words.duel = *code;
    return words;
}

std::optional<RoomWords> RoomWordsOfInvitation(std::string_view typed, std::string_view pageServer,
                                               std::string& error) {
    const std::optional<RoomInvitation> invitation = ParseRoomInvitation(typed, error);
    if (!invitation) return std::nullopt;
    return RoomWordsFrom(CodeText(invitation->room), invitation->duel, ServerAt(pageServer, invitation->server), error);
}

std::string InvitationTrouble(const std::string& typed) {
    std::string error;
    return ParseRoomInvitation(typed, error) ? std::string() : error;
}

std::optional<RoomWatchWords> RoomWatchWordsFrom(std::string_view watch, std::string_view pageServer,
                                                 std::string& error) {
    const std::optional<TypedRoom> watched = WatchedRoomOf(watch, error);
    if (!watched) return std::nullopt;
    const std::string server = ServerAt(pageServer, watched->server);
    // Checked after the host is set in, because a long host can take a fitting page address past
    // the 200 characters.
    if (!IsServerAddress(server)) {
        error = NoServerLine(server);
        return std::nullopt;
    }
    return RoomWatchWords{server, watched->room};
}

std::string WatchedRoomTrouble(const std::string& typed) {
    std::string error;
    return WatchedRoomOf(typed, error) ? std::string() : error;
}

}  // namespace spaceduel
