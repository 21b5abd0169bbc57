/*
 * Checks the text form of a room invitation, an optional server address followed by the room's
 * code and the duel's, and that of a host with its port. Tables pair typed text with the value it
 * must give, or with nothing when it must be refused with an error line. The other way is checked
 * too: values are written out and compared with the text expected, or parsed again.
 */
#include "platform/net/room_invitation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/net/host_port.h"

namespace spaceduel {
namespace {

// The parsed code is dereferenced unchecked, so the text must be a valid room code; either case
// will do.
RoomCode Room(const char* text) { return *ParseRoomCode(text); }

TEST(RoomInvitation, TypedInvitationsAreReadOrRefusedWithALine) {
    const struct {
        const char* typed;
        std::optional<RoomInvitation> read;
        const char* refusal;  // a piece of the line, when refused
    } cases[] = {
        {"HJK7MN/K7Q-4MZ", RoomInvitation{"", Room("HJK7MN"), "K7Q-4MZ"}, ""},
        {" hjk7mn/k7q4mz ", RoomInvitation{"", Room("HJK7MN"), "K7Q-4MZ"}, ""},
        {"rooms.example.org/HJK7MN/K7Q-4MZ", RoomInvitation{"rooms.example.org", Room("HJK7MN"), "K7Q-4MZ"}, ""},
        {"10.0.0.2:47475/HJK7MN/K7Q-4MZ", RoomInvitation{"10.0.0.2:47475", Room("HJK7MN"), "K7Q-4MZ"}, ""},
        {"[::1]:47475/HJK7MN/K7Q-4MZ", RoomInvitation{"[::1]:47475", Room("HJK7MN"), "K7Q-4MZ"}, ""},
        {"HJK7MN", std::nullopt, "the room's code and the duel's"},
        {"HJK7MN/", std::nullopt, "duel's code"},
        {"HJK7M0/K7Q-4MZ", std::nullopt, "room's code"},  // 0: not in the alphabet
        {"/K7Q-4MZ", std::nullopt, "room's code"},
        {"HJK7MN/K7Q-4M", std::nullopt, "duel's code"},
        {"/HJK7MN/K7Q-4MZ", std::nullopt, "server"},
        {"host:0/HJK7MN/K7Q-4MZ", std::nullopt, "port"},
        {"[::1/HJK7MN/K7Q-4MZ", std::nullopt, "server"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(ParseRoomInvitation(c.typed, error), c.read) << c.typed;
        // Rows that are read have an empty refusal, which would be found in any string, so the
        // error is looked at only for refused rows.
        if (!c.read) {
            EXPECT_NE(error.find(c.refusal), std::string::npos) << c.typed << ": " << error;
        }
    }
}

TEST(RoomInvitation, ItsTextIsReadBackAsItself) {
    for (const RoomInvitation& invitation :
         {RoomInvitation{"", Room("HJK7MN"), "K7Q-4MZ"}, RoomInvitation{"[::1]:47475", Room("ABC234"), "ZZZ-999"}}) {
        std::string error;
        EXPECT_EQ(ParseRoomInvitation(RoomInvitationText(invitation), error), invitation);
    }
    // A room typed in small letters is written in capitals, so one room has one text.
    EXPECT_EQ(RoomInvitationText({"", Room("hjk7mn"), "K7Q-4MZ"}), "HJK7MN/K7Q-4MZ");
}

// The 7 given to the parser is the port for text that names none: "::1" gives port 7,
// "[::1]:47474" keeps its own. 65535 is the highest port taken.
TEST(HostPort, AddressesOfEitherFamilyWithOrWithoutAPort) {
    const struct {
        const char* written;
        std::optional<HostPort> read;
    } cases[] = {
        {"example.org", HostPort{"example.org", 7}},
        {"example.org:80", HostPort{"example.org", 80}},
        {"127.0.0.1:65535", HostPort{"127.0.0.1", 65535}},
        {"::1", HostPort{"::1", 7}},
        {"fe80::1:2", HostPort{"fe80::1:2", 7}},  // colons of its own: no port
        {"[::1]", HostPort{"::1", 7}},
        {"[::1]:47474", HostPort{"::1", 47474}},
        {"[::1]47474", std::nullopt},
        {"[::1", std::nullopt},
        {"host:", std::nullopt},
        {"host:65536", std::nullopt},
        {"host:12x", std::nullopt},
        {":80", std::nullopt},
        {"-x", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(ParseHostPort(c.written, 7, error), c.read) << c.written;
        if (!c.read) {
            EXPECT_FALSE(error.empty()) << c.written;
        }
    }
    // The brackets come back around a host with colons, which would otherwise run into the port's.
    EXPECT_EQ(HostPortText({"::1", 47474}), "[::1]:47474");
    EXPECT_EQ(HostPortText({"example.org", 80}), "example.org:80");
}

}  // namespace
}  // namespace spaceduel
