#pragma once
// A watcher's reading of a room's stream, whatever carries the server's
// messages (the window's UDP, the page's WebSocket): it asks for the stream
// from where it stands, hands on in order what follows on, asks again for
// what was lost on the way, and knows when nothing more will come: the
// room's end, the host's leaving once all it sent is read, a server gone
// silent. A watcher holds no seat, so it has nothing to send but its reads.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "platform/net/room_message.h"

namespace spaceduel {

// Where a watcher's reading goes.
struct RoomStreamSink {
    std::function<void(std::span<const uint8_t>)> bytes;  // the stream's next bytes
    std::function<void(const std::string&)> cut;          // nothing more comes, and why
};

// The line for a server that will not let `room` be watched.
std::string CannotWatchText(const std::string& room, RefusedReason why);
// The line for a room that another server keeps.
std::string WatchedElsewhereText(const std::string& room, const std::string& server);

class RoomStreamReader {
public:
    // `room`: the code as shown, for the lines.
    RoomStreamReader(std::string room, int64_t nowMs);

    // Where a read now asks from, when one is due: at once for the rest of
    // what the server holds, else now and then, to stay and to have again
    // what was lost.
    std::optional<uint32_t> ReadDue(int64_t nowMs);
    // A message of the server; the stream's next bytes go to `bytes`.
    void Take(const RoomMessage& message, int64_t nowMs, const std::function<void(std::span<const uint8_t>)>& bytes);
    // Why nothing more will come; empty while the stream goes on.
    const std::string& CutWhy(int64_t nowMs);

private:
    std::string room_;
    uint32_t have_ = 0;   // bytes of the stream handed on
    uint32_t total_ = 0;  // how long the server said it is
    bool hostGone_ = false;
    std::string cutWhy_;
    int64_t heardMs_;  // the server last answered
    int64_t readMs_ = INT64_MIN / 2;
    uint32_t askedFrom_ = UINT32_MAX;
};

}  // namespace spaceduel
