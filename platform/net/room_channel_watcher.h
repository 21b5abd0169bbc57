#pragma once
// A watcher's end of a room over one ordered connection to the room server
// (the page's WebSocket): it asks to watch the room by its code, then reads
// the room's stream as every watcher does (RoomStreamReader). It never
// waits: whoever holds the thread looks now and then, and the connection's
// messages come in between. It holds no seat, and sends nothing but its
// first request and its reads, so it can never put a key into the room.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/net/room_channel.h"
#include "platform/net/room_message.h"
#include "platform/net/room_stream_reader.h"

namespace spaceduel {

class RoomChannelWatcher {
public:
    // Asks at once; `channel` outlives the watcher.
    RoomChannelWatcher(RoomChannel& channel, const RoomCode& code);

    // Takes what came and sends the reads due; the stream goes to `sink`,
    // its cut once, the connection then closed.
    void Service(const RoomStreamSink& sink);
    // The server has let this watcher in.
    bool Watching() const { return reader_.has_value(); }
    // The room cannot be watched (no such room, no answer, no server), in
    // one line; none while the server may still let it in.
    const std::optional<std::string>& Refusal() const { return refusal_; }

private:
    void Asking(const RoomMessage& message, int64_t nowMs);

    RoomChannel& channel_;
    std::string room_;
    int64_t askedMs_;
    std::optional<RoomToken> token_;
    std::optional<RoomStreamReader> reader_;
    std::optional<std::string> refusal_;
    bool cut_ = false;
};

}  // namespace spaceduel
