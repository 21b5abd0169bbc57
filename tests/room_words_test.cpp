// The page's words for a duel against a friend: which name a room that can
// be played or watched, and the one line for those that do not.

#include "web/room_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace spaceduel {
namespace {

// Stands for the page's own server where a row doesn't test the address. It ends in a slash, so
// rows that keep it can expect it back unchanged.
constexpr const char* kServer = "ws://127.0.0.1:47476/";

TEST(RoomWords, ALinksWordsNameANewRoomOrOneToJoin) {
    struct Case {
        const char* room;
        const char* duel;
        const char* server;
        bool plays;
        const char* room_code;  // joined, as the server is told it
        const char* duel_code;  // as the lock takes it
        const char* line;       // part of the one line, where it does not play
    };
    // Codes are accepted in either case and with or without the hyphen, but come back in one form
    // each: "hjk7mn" gives the room HJK7MN without a hyphen, "k7q4mz" gives the duel K7Q-4MZ with
    // one.
    const std::vector<Case> cases = {
        {"new", "", kServer, true, "", "", ""},
        {"hjk7mn", "k7q4mz", "wss://rooms.example.org/rooms", true, "HJK7MN", "K7Q-4MZ", ""},
        {"HJK-7MN", "K7Q-4MZ", kServer, true, "HJK7MN", "K7Q-4MZ", ""},
        {"HJK7MN", "", kServer, false, "", "", "no duel's code"},
        {"HJK7MN", "K7Q", kServer, false, "", "", "such as K7Q-4MZ, not 'K7Q'"},
        {"HJK7M0", "K7Q-4MZ", kServer, false, "", "", "room= wants new"},
        {"new", "K7Q-4MZ", kServer, false, "", "", "duel= is for joining"},
        {"new", "", "", false, "", "", "server= wants"},
        {"new", "", "http://127.0.0.1/", false, "", "", "server= wants"},
        {"new", "", "ws://", false, "", "", "server= wants"},
        {"new", "", "ws://a b/", false, "", "", "server= wants"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.room) + " " + c.duel + " " + c.server);
        // Fresh for each row, so a message left by an earlier refusal cannot satisfy a later one.
        std::string error;
        const std::optional<RoomWords> words = RoomWordsFrom(c.room, c.duel, c.server, error);
        ASSERT_EQ(words.has_value(), c.plays) << error;
        if (!c.plays) {
            // An empty `line` would be found in any message, so a row that does not play has to
            // give a piece of its text.
            EXPECT_NE(error.find(c.line), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(words->server, c.server);
        // A room left unset is how "new" comes back, and it is compared as an empty code.
        EXPECT_EQ(words->room ? CodeText(*words->room) : "", c.room_code);
        EXPECT_EQ(words->duel, c.duel_code);
    }
}

TEST(RoomWords, ATypedInvitationsServerIsReachedAsThePageReachesItsOwn) {
    struct Case {
        const char* typed;
        const char* pageServer;
        const char* server;
    };
    const std::vector<Case> cases = {
        {"HJK7MN/K7Q-4MZ", kServer, kServer},
        {"rooms.example.org/HJK7MN/K7Q-4MZ", "wss://spaceduel.example/rooms", "wss://rooms.example.org/rooms"},
        {"[::1]:9000/HJK7MN/K7Q-4MZ", "ws://127.0.0.1:47476", "ws://[::1]:9000/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string error;
        const std::optional<RoomWords> words = RoomWordsOfInvitation(c.typed, c.pageServer, error);
        ASSERT_TRUE(words.has_value()) << error;
        EXPECT_EQ(words->server, c.server);
        EXPECT_EQ(CodeText(*words->room), "HJK7MN");
        EXPECT_EQ(words->duel, "K7Q-4MZ");
    }
    // An empty text means the invitation can be used. A room's code alone is not enough here,
    // though it is enough for watching.
    EXPECT_TRUE(InvitationTrouble("HJK7MN/K7Q-4MZ").empty());
    EXPECT_FALSE(InvitationTrouble("HJK7MN").empty());
    std::string error;
    EXPECT_FALSE(RoomWordsOfInvitation("nothing", kServer, error).has_value());
    EXPECT_FALSE(error.empty());
}

TEST(RoomWords, ARoomToWatchIsItsCodeOnThePagesServerOrOneTyped) {
    struct Case {
        const char* watch;
        const char* pageServer;
        const char* server;  // none: refused
        const char* error;   // a piece of the line
    };
    // Watching needs no duel's code, yet one that is typed must still be well formed:
    // HJK7MN/K7Q-4MZ is accepted and HJK7MN/K7Q refused. Port 99999 is refused because ports end
    // at 65535.
    const std::vector<Case> cases = {
        {"HJK7MN", kServer, kServer, ""},
        {" hjk-7mn ", kServer, kServer, ""},
        {"rooms.example.org/HJK7MN", "wss://spaceduel.example/rooms", "wss://rooms.example.org/rooms", ""},
        {"[::1]:9000/HJK7MN", "ws://127.0.0.1:47476", "ws://[::1]:9000/", ""},
        {"HJK7M", kServer, nullptr, "a room to watch is its code"},
        {"HJK7MN/K7Q-4MZ", kServer, kServer, ""},  // a whole invitation names its room too
        {"rooms.example.org/HJK7MN/K7Q-4MZ", kServer, "ws://rooms.example.org/", ""},
        {"HJK7MN/K7Q", kServer, nullptr, "a duel's code is six letters and digits"},
        {"host:99999/HJK7MN", kServer, nullptr, "the room's server: "},
        {"HJK7MN", "http://example", nullptr, "server= wants a room server's address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.watch);
        std::string error;
        const std::optional<RoomWatchWords> words = RoomWatchWordsFrom(c.watch, c.pageServer, error);
        // Refused rows must leave the loop here, since below both the null `server` and the empty
        // `words` would be used.
        if (c.server == nullptr) {
            EXPECT_FALSE(words.has_value());
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(words.has_value()) << error;
        EXPECT_EQ(words->server, c.server);
        // Every accepted row spells this same room, so the table has no column for it.
        EXPECT_EQ(CodeText(words->room), "HJK7MN");
    }
    EXPECT_TRUE(WatchedRoomTrouble("rooms.example.org/HJK7MN").empty());
    // This check is given no page server, so it judges the typed words alone.
    EXPECT_NE(WatchedRoomTrouble("nope"), "");
}

}  // namespace
}  // namespace spaceduel
