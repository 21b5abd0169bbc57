// A room's stream over real sockets: the host's copy of its recording
// reaches the server, a watcher joining late reads it from the start and
// then live, can send nothing into the room, and learns of its end.

#include "platform/net/room_stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "loopback_server.h"
#include "platform/net/room_watcher.h"

namespace spaceduel {
namespace {

using namespace std::chrono_literals;

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The host's end: its client answered and its stream sent on a thread.
class Host {
public:
    explicit Host(uint16_t port, size_t limit = kMaxStreamBytes) : sender(limit) {
        std::string error;
        client = RoomClient::Open("127.0.0.1", port, error);
        EXPECT_TRUE(client && client->MakeRoom(2000)) << error;
        thread_ = std::thread([this] {
            while (!stop_) {
                for (const RoomMessage& m : client->Service(5)) {
                    sender.Heard(m);
                    if (std::holds_alternative<RelayedReply>(m)) ++relayed;
                }
                sender.Pump(*client, NowMs());
            }
        });
    }
    ~Host() { Stop(); }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // Line by line, as the recorder writes them.
    void Write(const std::string& lines) {
        for (size_t at = 0; at < lines.size();) {
            const size_t end = lines.find('\n', at) + 1;
            sender.Wrote(lines.data() + at, end - at);
            at = end;
        }
    }
    bool AwaitTaken() {
        for (int i = 0; i < 300 && !sender.AllTaken(); ++i) std::this_thread::sleep_for(10ms);
        return sender.AllTaken();
    }

    std::unique_ptr<RoomClient> client;
    RoomStreamSender sender;
    std::atomic<int> relayed{0};

private:
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

// What a watcher has read, and why it stopped.
struct Seen {
    std::mutex mutex;
    std::string bytes, cut;
    RoomWatcherSink Sink() {
        return {[this](std::span<const uint8_t> b) {
                    std::lock_guard lock(mutex);
                    bytes.append(b.begin(), b.end());
                },
                [this](const std::string& why) {
                    std::lock_guard lock(mutex);
                    cut = why;
                }};
    }
    bool Await(const std::function<bool()>& done) {
        for (int i = 0; i < 300; ++i) {
            {
                std::lock_guard lock(mutex);
                if (done()) return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
};

std::string Lines(int from, int count) {
    std::string text;
    for (int i = from; i < from + count; ++i) text += "# ms " + std::to_string(i * 10) + "\n" + std::to_string(i) + " w\n";
    return text;
}

TEST(RoomStream, ALateWatcherReadsTheHostsCopyFromTheStartThenLiveUntilTheHostLeaves) {
    LoopbackServer server;
    Host host(server.UdpPort());
    const std::string early = Lines(0, 2000);  // many pieces, more than one read brings
    host.Write(early);
    ASSERT_TRUE(host.AwaitTaken());

    std::string error;
    std::unique_ptr<RoomWatcher> watcher = RoomWatcher::Open("127.0.0.1", server.UdpPort(), *host.client->Code(), error);
    ASSERT_TRUE(watcher) << error;
    Seen seen;
    watcher->Start(seen.Sink());
    EXPECT_TRUE(seen.Await([&] { return seen.bytes == early; }));
    const std::string live = Lines(2000, 5);
    host.Write(live);
    EXPECT_TRUE(seen.Await([&] { return seen.bytes == early + live; }));
    EXPECT_TRUE(seen.cut.empty());

    host.Stop();
    host.client->Bye();
    EXPECT_TRUE(seen.Await([&] { return !seen.cut.empty(); }));
    EXPECT_EQ(seen.cut, "the host has left room " + CodeText(*host.client->Code()));
    EXPECT_EQ(seen.bytes, early + live);
    EXPECT_FALSE(server.Logged("refused"));  // the watcher only ever read
}

TEST(RoomStream, AWatchersSendsAreRefusedAndChangeNothing) {
    LoopbackServer server;
    Host host(server.UdpPort());
    host.Write(Lines(0, 10));
    ASSERT_TRUE(host.AwaitTaken());
    std::string error;
    std::unique_ptr<RoomClient> intruder = RoomClient::Open("127.0.0.1", server.UdpPort(), error);
    ASSERT_TRUE(intruder && intruder->Watch(*host.client->Code(), 2000)) << error;
    const uint8_t key[] = {'0', ' ', 'w', '\n'};
    intruder->Relay(key);
    intruder->Record(0, key);
    intruder->Record(static_cast<uint32_t>(host.sender.Size()), key);
    intruder->Stay();
    intruder->Bye();
    int refusals = 0;
    for (int i = 0; i < 100 && refusals < 5; ++i)
        for (const RoomMessage& m : intruder->Service(10))
            if (const auto* r = std::get_if<RefusedReply>(&m)) {
                EXPECT_EQ(r->reason, RefusedReason::NotYours);
                ++refusals;
            }
    EXPECT_EQ(refusals, 5);
    EXPECT_TRUE(server.Logged("may not send"));

    // The stream is the host's alone, and the host heard nothing.
    std::unique_ptr<RoomWatcher> watcher = RoomWatcher::Open("127.0.0.1", server.UdpPort(), *host.client->Code(), error);
    ASSERT_TRUE(watcher) << error;
    Seen seen;
    watcher->Start(seen.Sink());
    EXPECT_TRUE(seen.Await([&] { return seen.bytes.size() >= Lines(0, 10).size(); }));
    std::this_thread::sleep_for(300ms);
    {
        std::lock_guard lock(seen.mutex);
        EXPECT_EQ(seen.bytes, Lines(0, 10));
    }
    EXPECT_EQ(host.relayed, 0);
}

TEST(RoomStream, AFullStreamEndsWithItsLineAndTakesNoMore) {
    LoopbackServer server;
    Host host(server.UdpPort(), 400);
    host.Write(Lines(0, 30));  // far past the bound
    EXPECT_TRUE(host.sender.Full());
    ASSERT_TRUE(host.AwaitTaken());
    EXPECT_LE(host.sender.Size(), 400u);
    EXPECT_GT(host.sender.Size(), 300u);  // whole lines up to the bound, then the last line

    std::string error;
    std::unique_ptr<RoomWatcher> watcher = RoomWatcher::Open("127.0.0.1", server.UdpPort(), *host.client->Code(), error);
    ASSERT_TRUE(watcher) << error;
    Seen seen;
    watcher->Start(seen.Sink());
    const std::string fullLine = RecordingCopy::kFullLine;
    EXPECT_TRUE(seen.Await([&] { return seen.bytes.size() == host.sender.Size(); }));
    EXPECT_EQ(seen.bytes.substr(seen.bytes.size() - fullLine.size()), fullLine);
    EXPECT_EQ(seen.bytes.substr(0, seen.bytes.size() - fullLine.size()), Lines(0, 30).substr(0, seen.bytes.size() - fullLine.size()));

    // A server with a smaller bound than the host's refuses the rest: the
    // host's stream is full then too.
    RoomRules small;
    small.maxStreamBytes = 100;
    LoopbackServer strict(LoopbackServer::Options(), small);
    Host second(strict.UdpPort());
    second.Write(Lines(0, 30));
    for (int i = 0; i < 300 && !second.sender.Full(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(second.sender.Full());
}

}  // namespace
}  // namespace spaceduel
