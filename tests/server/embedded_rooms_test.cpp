/*
 * Starts real room servers inside the test process and checks the ports they settle on, the lines
 * they report and that clients reach them over IPv4 and IPv6 loopback. Each test first asks for
 * port 0, which gives a free port, and reads the real number back. The two port tests then start
 * another server on a number learned that way, to compare what it gets.
 */
#include "rooms/embedded_rooms.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/net/room_client.h"

namespace spaceduel {
namespace {

TEST(EmbeddedRooms, ServesRoomsOnItsOwnThreadAndSaysWhereAndWhat) {
    // The callback refers to both guard and events, so they are declared before rooms and outlive
    // the server that calls it.
    std::mutex guard;
    std::vector<std::string> events;
    std::string error;
    std::unique_ptr<EmbeddedRooms> rooms = EmbeddedRooms::Start(
        0,
        [&](const std::string& e) {
            const std::lock_guard lock(guard);
            events.push_back(e);
        },
        error);
    ASSERT_TRUE(rooms) << error;
    ASSERT_NE(rooms->Port(), 0);
    const std::string address = rooms->Address();
    // Cutting at the last colon leaves just the port, even if the host part has colons of its own.
    EXPECT_EQ(address.substr(address.rfind(':') + 1), std::to_string(rooms->Port()));

    std::unique_ptr<RoomClient> host = RoomClient::Open("127.0.0.1", rooms->Port(), error);
    ASSERT_TRUE(host) << error;
    ASSERT_TRUE(host->MakeRoom(3000));
    std::unique_ptr<RoomClient> guest = RoomClient::Open("::1", rooms->Port(), error);
    ASSERT_TRUE(guest) << error;
    ASSERT_TRUE(guest->Join(*host->Code(), 3000));
    // Declared last, the lock is released first, before the clients and the server go down and
    // possibly report again.
    const std::lock_guard lock(guard);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_NE(events[0].find("room " + CodeText(*host->Code()) + " made"), std::string::npos) << events[0];
    EXPECT_NE(events[1].find("joined"), std::string::npos) << events[1];
}

TEST(EmbeddedRooms, ATakenPortGivesAFreeOne) {
    std::string error;
    std::unique_ptr<EmbeddedRooms> first = EmbeddedRooms::Start(
        0, [](const std::string&) {}, error);
    ASSERT_TRUE(first) << error;
    std::unique_ptr<EmbeddedRooms> second = EmbeddedRooms::Start(
        first->Port(), [](const std::string&) {}, error);
    ASSERT_TRUE(second) << error;
    EXPECT_NE(second->Port(), first->Port());
}

// A TCP port of the loopback held for as long as it lives.
struct HeldPort {
    explicit HeldPort(uint16_t port) : fd(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        // held needs both calls to succeed; the address stays zero, so the port is taken on every
        // IPv4 interface.
        held = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 1) == 0;
    }
    ~HeldPort() { ::close(fd); }
    int fd;
    bool held = false;
};

TEST(EmbeddedRooms, PagesComeInOnThePortAfterTheRoomsOrAFreeOneWhenItIsTaken) {
    std::string error;
    uint16_t port = 0;
    {
        // Only finds a free number: the block's end destroys the probe, so the next server can
        // bind the same port.
        const std::unique_ptr<EmbeddedRooms> probe = EmbeddedRooms::Start(0, [](const std::string&) {}, error);
        ASSERT_TRUE(probe) << error;
        port = probe->Port();
    }
    {
        const std::unique_ptr<EmbeddedRooms> rooms = EmbeddedRooms::Start(port, [](const std::string&) {}, error);
        ASSERT_TRUE(rooms) << error;
        EXPECT_EQ(rooms->Port(), port);
        EXPECT_EQ(rooms->WsPort(), port + 1);
    }
    const HeldPort taken(static_cast<uint16_t>(port + 1));
    ASSERT_TRUE(taken.held);
    // The rooms' port is free again here and only the one after it is taken, so just WsPort() has
    // to move.
    const std::unique_ptr<EmbeddedRooms> rooms = EmbeddedRooms::Start(port, [](const std::string&) {}, error);
    ASSERT_TRUE(rooms) << error;
    EXPECT_EQ(rooms->Port(), port);
    EXPECT_NE(rooms->WsPort(), 0);
    EXPECT_NE(rooms->WsPort(), port + 1);
}

}  // namespace
}  // namespace spaceduel
