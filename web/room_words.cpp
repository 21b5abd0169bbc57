#include "web/room_words.h"

#include "core/printable_text.h"
#include "platform/net/duel_code.h"
#include "platform/net/room_invitation.h"

namespace spaceduel {

namespace {

// A server's address is a WebSocket's, and short.
constexpr size_t kMostServerLength = 200;

bool IsServerAddress(std::string_view url) {
    const bool ws = url.starts_with("ws://") || url.starts_with("wss://");
    const size_t host = url.find("//") + 2;
    if (!ws || url.size() <= host || url.size() > kMostServerLength) return false;
    for (const char c : url)
        if (c <= ' ' || c > '~') return false;
    return true;
}

}  // namespace

std::optional<RoomWords> RoomWordsFrom(std::string_view room, std::string_view duel, std::string_view server,
                                       std::string& error) {
    RoomWords words;
    if (!IsServerAddress(server)) {
        error = "server= wants a room server's address, ws://HOST:PORT/ or wss://HOST/PATH, not " +
                PrintableQuote(std::string(server));
        return std::nullopt;
    }
    words.server = server;
    if (room == "new") {
        if (!duel.empty()) {
            error = "a new room draws its own duel's code: duel= is for joining a room";
            return std::nullopt;
        }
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
    std::string server(pageServer);
    if (!invitation->server.empty() && IsServerAddress(pageServer)) {
        // The same way (ws or wss) and path, at the invitation's host.
        const size_t host = server.find("//") + 2;
        const size_t path = server.find('/', host);
        server = server.substr(0, host) + invitation->server + (path == std::string::npos ? "/" : server.substr(path));
    }
    return RoomWordsFrom(CodeText(invitation->room), invitation->duel, server, error);
}

std::string InvitationTrouble(const std::string& typed) {
    std::string error;
    return ParseRoomInvitation(typed, error) ? std::string() : error;
}

}  // namespace spaceduel
