/*
 * Checks the reading of web socket addresses both ways: good ones must parse into their parts and
 * be written back in full, bad ones must give no address and an error naming the cause.
 */
#include "platform/net/web_socket_address.h"

#include <gtest/gtest.h>

#include <string>

namespace spaceduel {
namespace {

struct Good {
    const char* text;
    WebSocketAddress where;
    const char* written;  // as WebSocketAddressText gives it back
};

TEST(WebSocketAddress, ReadsWhatAPageNamesItsServerWith) {
    const Good cases[] = {
        {"wss://rooms.example.org/rooms", {true, "rooms.example.org", 443, "/rooms"},
         "wss://rooms.example.org:443/rooms"},
        {"ws://127.0.0.1:47476/", {false, "127.0.0.1", 47476, "/"}, "ws://127.0.0.1:47476/"},
        {"ws://rooms", {false, "rooms", 80, "/"}, "ws://rooms:80/"},
        {"wss://[::1]:8443/a/b?x=1", {true, "::1", 8443, "/a/b?x=1"}, "wss://[::1]:8443/a/b?x=1"},
    };
    for (const Good& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const std::optional<WebSocketAddress> where = ParseWebSocketAddress(c.text, error);
        ASSERT_TRUE(where) << error;
        EXPECT_EQ(*where, c.where);
        EXPECT_EQ(WebSocketAddressText(*where), c.written);
    }
}

TEST(WebSocketAddress, RefusesWhatIsNoneWithALine) {
    // Each reason is only a part of the error to be found. The last address has 12 + 2000
    // characters, well over the 1024 allowed.
    const std::pair<std::string, const char*> cases[] = {
        {"https://rooms/", "is wanted, not 'https://rooms/'"},
        {"rooms.example.org", "is wanted, not 'rooms.example.org'"},
        {"wss://", "a machine's name or address is wanted"},
        {"wss:///rooms", "a machine's name or address is wanted"},
        {"ws://rooms:0/", "not '0'"},
        {"ws://rooms:http/", "not 'http'"},
        {"ws://[::1/", "a machine's name or address is wanted"},
        {"wss://rooms/a b", "its path has a space"},
        {"wss://rooms/rooms#top", "a '#'"},
        {"wss://rooms/\x01", "its path has"},
        {"wss://rooms/" + std::string(2000, 'a'), "at most 1024 characters"},
    };
    for (const auto& [text, why] : cases) {
        SCOPED_TRACE(text.substr(0, 40));
        std::string error;
        EXPECT_FALSE(ParseWebSocketAddress(text, error));
        EXPECT_NE(error.find(why), std::string::npos) << error;
        // The error must stay a single line, whatever the address held.
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

}  // namespace
}  // namespace spaceduel
