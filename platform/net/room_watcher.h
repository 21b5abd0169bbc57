#pragma once
// A watcher's end of a room: it reads the room's stream from the server,
// from the start and then as it grows, and hands it on in order, piece by
// piece. It has no seat and sends the server nothing but its reads, so it
// can never put a key into the room. The room's end, the host's leaving or
// a server gone silent cut the stream, with one line saying which.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>

#include "platform/net/room_client.h"
#include "platform/net/room_message.h"
#include "platform/net/room_stream_reader.h"

namespace spaceduel {

using RoomWatcherSink = RoomStreamSink;

class RoomWatcher {
public:
    // Asks the server at `host`:`port` to watch the room `code`; nothing,
    // and one line in `error`, when it cannot (no such room, no answer).
    static std::unique_ptr<RoomWatcher> Open(const std::string& host, uint16_t port, const RoomCode& code,
                                             std::string& error);
    ~RoomWatcher();
    RoomWatcher(const RoomWatcher&) = delete;
    RoomWatcher& operator=(const RoomWatcher&) = delete;

    // From now on the stream goes to `sink`, read on a thread of its own.
    void Start(RoomWatcherSink sink);

private:
    RoomWatcher(std::unique_ptr<RoomClient> client, std::string room);
    void Run();

    std::unique_ptr<RoomClient> client_;
    std::string room_;  // the code, for the lines
    RoomWatcherSink sink_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

}  // namespace spaceduel
