#include "server/redis_directory.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "loopback_server.h"
#include "platform/net/room_client.h"

extern char** environ;

namespace spaceduel {
namespace {

TEST(RedisAddress, TakesOnlyARedisUrlWithAHostAndAPort) {
    struct Case {
        const char* text;
        const char* host;  // nullptr: refused
        int port;
    };
    const Case cases[] = {
        {"redis://10.0.0.5:6380", "10.0.0.5", 6380},
        {"redis://rooms.example.org", "rooms.example.org", 6379},
        {"redis://[::1]:7000/", "::1", 7000},
        {"redis://host:0", nullptr, 0},
        {"redis://host:70000", nullptr, 0},
        {"redis://host:", nullptr, 0},
        {"redis://:6379", nullptr, 0},
        {"http://host:6379", nullptr, 0},
        {"redis://user@host:6379", nullptr, 0},
        {"redis://host:12ab", nullptr, 0},
    };
    for (const Case& c : cases) {
        const std::optional<RedisAddress> a = ParseRedisAddress(c.text);
        if (!c.host) {
            EXPECT_FALSE(a.has_value()) << c.text;
            continue;
        }
        ASSERT_TRUE(a.has_value()) << c.text;
        EXPECT_EQ(a->host, c.host);
        EXPECT_EQ(a->port, c.port);
    }
}

int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(fd);
    return ntohs(a.sin_port);
}

// A redis-server of the test's own, on a free port, in a scratch folder.
class LocalRedis {
public:
    // `port`: 0 for a free one.
    explicit LocalRedis(int fixedPort = 0) {
        port_ = fixedPort;
        if (port_ == 0) port_ = FreePort();
        char scratch[] = "/tmp/spaceduel-redis-XXXXXX";
        dir_ = ::mkdtemp(scratch);
        const std::string port = std::to_string(port_);
        std::vector<std::string> args = {
            "redis-server", "--port", port,        "--bind",           "127.0.0.1", "--dir", dir_, "--save", "",
            "--appendonly", "no",     "--logfile", dir_ + "/redis.log"};
        std::vector<char*> argv;
        for (std::string& s : args) argv.push_back(s.data());
        argv.push_back(nullptr);
        if (::posix_spawnp(&pid_, "redis-server", nullptr, nullptr, argv.data(), environ) != 0) pid_ = 0;
    }
    ~LocalRedis() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        std::filesystem::remove_all(dir_);
    }
    bool Started() const { return pid_ > 0; }
    RedisAddress Address() const { return {"127.0.0.1", port_}; }
    // Waits for it to answer.
    bool Ready() {
        RedisDirectory probe(Address(), "probe", [](const std::string&) {});
        for (int i = 0; i < 250; ++i) {
            if (probe.Reachable()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

private:
    int port_ = 0;
    std::string dir_;
    pid_t pid_ = 0;
};

TEST(RedisDirectory, ARoomMadeOnOneServerIsFoundThroughTheOther) {
    LocalRedis redis;
    ASSERT_TRUE(redis.Started()) << "redis-server cannot be started: is it installed?";
    ASSERT_TRUE(redis.Ready()) << "redis-server does not answer on port " << redis.Address().port;
    std::vector<std::string> lines;
    const auto log = [&](const std::string& l) { lines.push_back(l); };
    RedisDirectory atA(redis.Address(), "a.example.org", log), atB(redis.Address(), "b.example.org", log);
    LoopbackServer a(LoopbackServer::Options(), {}, &atA), b(LoopbackServer::Options(), {}, &atB);

    std::string error;
    std::unique_ptr<RoomClient> host = RoomClient::Open("127.0.0.1", a.UdpPort(), error);
    ASSERT_TRUE(host && host->MakeRoom(2000));
    const RoomCode code = *host->Code();

    // The guest reached the wrong server: it is told where the room is.
    std::unique_ptr<RoomClient> guest = RoomClient::Open("127.0.0.1", b.UdpPort(), error);
    ASSERT_TRUE(guest);
    EXPECT_FALSE(guest->Join(code, 2000));
    EXPECT_EQ(guest->Elsewhere(), std::optional<std::string>("a.example.org"));
    WsClient page(b.WsPort());
    page.Send(WatchRoomRequest{code});
    const std::optional<ElsewhereReply> there = page.Await<ElsewhereReply>(2000);
    ASSERT_TRUE(there.has_value());
    EXPECT_EQ(there->server, "a.example.org");

    // There, it joins.
    std::unique_ptr<RoomClient> guestAtA = RoomClient::Open("127.0.0.1", a.UdpPort(), error);
    ASSERT_TRUE(guestAtA && guestAtA->Join(code, 2000));

    // A code is one room's everywhere, and is free again when the room ends
    // (asked through directories of their own: the servers' are on their
    // threads).
    RedisDirectory asA(redis.Address(), "a.example.org", log), asB(redis.Address(), "b.example.org", log);
    RoomCode other = code;
    other[0] = other[0] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(asB.Claim(code));
    EXPECT_TRUE(asB.Claim(other));
    EXPECT_FALSE(asA.Claim(other));
    asA.Release(other);  // not A's to release
    EXPECT_EQ(asA.FindElsewhere(other), std::optional<std::string>("b.example.org"));
    asB.Release(other);
    EXPECT_FALSE(asA.FindElsewhere(other).has_value());
    EXPECT_TRUE(lines.empty()) << lines.front();
}

TEST(RedisDirectory, AnUnreachableDirectoryMakesNoRoomsAndSaysSoOnce) {
    std::vector<std::string> lines;
    // Nobody listens on port 1 of the loopback.
    RedisDirectory gone({"127.0.0.1", 1}, "a", [&](const std::string& l) { lines.push_back(l); });
    const RoomCode code = *ParseRoomCode("ABCDEF");
    EXPECT_FALSE(gone.Claim(code));
    EXPECT_FALSE(gone.FindElsewhere(code).has_value());
    EXPECT_EQ(lines.size(), 1u);
    // The room table refuses the room rather than risk a code twice.
    RoomTable table(gone, {}, [&](const std::string& l) { lines.push_back(l); });
    std::vector<Outgoing> out;
    table.Receive(Peer{}, EncodeRoomMessage(MakeRoomRequest{}), std::chrono::steady_clock::now(), out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(DecodeRoomMessage(out[0].bytes), std::optional<RoomMessage>(RefusedReply{RefusedReason::ServerFull}));
    EXPECT_EQ(table.Rooms(), 0u);
}

TEST(RedisDirectory, ADirectoryThatFailedIsTriedAgainAndServesOnceBack) {
    std::vector<std::string> lines;
    const RoomCode code = *ParseRoomCode("ABCDEF");
    std::optional<LocalRedis> redis(std::in_place);
    ASSERT_TRUE(redis->Started() && redis->Ready()) << "redis-server cannot be started: is it installed?";
    const RedisAddress address = redis->Address();
    RedisDirectory directory(address, "a", [&](const std::string& l) { lines.push_back(l); });
    EXPECT_TRUE(directory.Claim(code));
    redis.reset();
    RoomCode other = code;
    other[0] = 'B';
    EXPECT_FALSE(directory.Claim(other));
    EXPECT_FALSE(directory.Claim(other));
    redis.emplace(address.port);
    ASSERT_TRUE(redis->Started() && redis->Ready());
    bool back = false;
    for (int i = 0; i < 100 && !back; ++i) {
        back = directory.Claim(other);
        if (!back) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(back);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("the room directory failed"), std::string::npos);
    EXPECT_NE(lines[1].find("answers again"), std::string::npos);
}

}  // namespace
}  // namespace spaceduel
