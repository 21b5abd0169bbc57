#include "web/room_watch.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "match/match_loop.h"
#include "platform/machine/growing_recording.h"
#include "platform/net/room_channel_watcher.h"
#include "platform/net/web_socket_channel.h"
#include "platform/web/page_calls.h"

namespace spaceduel {

namespace {

void Say(const std::string& line) { std::fprintf(stderr, "spaceduel: %s\n", line.c_str()); }

// The room's stream as the watching reads it: each look at it first takes
// in what the connection brought since, on the game's own thread.
class WatchedRoomKeys final : public WatchedKeys {
public:
    WatchedRoomKeys(std::unique_ptr<WebSocketChannel> channel, std::unique_ptr<RoomChannelWatcher> watcher)
        : channel_(std::move(channel)), watcher_(std::move(watcher)) {}

    std::optional<WatchedKey> Next() override { return Read().Next(); }
    bool Growing() const override { return true; }
    bool Ended() override { return Read().Ended(); }
    int64_t QuietBelow() override { return Read().QuietBelow(); }
    int64_t EndPolls() override { return Read().EndPolls(); }
    int64_t ReachedMs() override { return Read().ReachedMs(); }
    std::string EndLine() override { return Read().EndLine(); }

private:
    GrowingRecording& Read() {
        watcher_->Service({[this](std::span<const uint8_t> bytes) { stream_.Append(bytes); },
                           [this](const std::string& why) { stream_.Cut(why); }});
        return stream_;
    }

    std::unique_ptr<WebSocketChannel> channel_;
    std::unique_ptr<RoomChannelWatcher> watcher_;
    GrowingRecording stream_;
};

}  // namespace

bool WatchRoom(WebPlatform& page, const RoomWatchWords& words) {
    const std::string room = CodeText(words.room);
    std::string error;
    std::unique_ptr<WebSocketChannel> channel = WebSocketChannel::Open(words.server, error);
    if (!channel) {
        Say(error);
        return false;
    }
    auto watcher = std::make_unique<RoomChannelWatcher>(*channel, words.room);
    page_say(("asking " + words.server + " to watch room " + room).c_str());
    // The server answers at once, or the watcher gives up on it.
    const RoomStreamSink nothingYet{[](std::span<const uint8_t>) {}, [](const std::string&) {}};
    while (!watcher->Watching() && !watcher->Refusal()) {
        page.WaitMs(5);
        watcher->Service(nothingYet);
    }
    if (const auto& refusal = watcher->Refusal()) {
        Say(*refusal);
        return false;
    }
    page_say(("watching room " + room + ": Esc ends it").c_str());
    PlatformInstall install(page);
    page.Watch(std::make_unique<WatchedRoomKeys>(std::move(channel), std::move(watcher)), -1);
    // The watching's own last line (the duel over, the host gone) stays.
    RunMatch();
    return true;
}

}  // namespace spaceduel
