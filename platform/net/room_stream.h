#pragma once
// The host's side of a room's stream: the run's recording, line by line as
// it is written, goes to the room server, which keeps it for the room's
// watchers. A watcher is then a watcher of a growing recording. Pieces
// lost on the way are sent again from where the server says it stands.
// The stream is bounded as the server bounds it: once full, one last line
// says so and nothing more goes; the duel plays on unwatched.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "platform/net/room_client.h"
#include "platform/net/room_message.h"
#include "platform/recorder.h"

namespace spaceduel {

// Sends one piece of the stream, at its offset, to the server.
using StreamPieceSend = std::function<void(uint32_t offset, std::span<const uint8_t> piece)>;

class RoomStreamSender : public RecordingCopy {
public:
    explicit RoomStreamSender(size_t limit = kMaxStreamBytes);

    // The recording's lines, from the game's thread (or its signal handler).
    void Wrote(const char* bytes, size_t length) override;

    // Sends what the server has not taken yet, a few pieces at a time; call
    // it a few times a second at least. Only sends: whoever reads the
    // client's socket gives the server's answers to Heard.
    void Pump(RoomClient& client, int64_t nowMs);
    // The same over any way to the server (a seat's WebSocket).
    void Pump(const StreamPieceSend& send, int64_t nowMs);
    // The host is going away: everything the server has not said it took
    // goes now, in one go, with no wait for its answers.
    void SendRest(const StreamPieceSend& send);
    // An answer of the server: how far it holds the stream, or that it is
    // full.
    void Heard(const RoomMessage& message);

    size_t Size() const { return size_.load(std::memory_order_acquire); }
    size_t Taken() const { return taken_.load(std::memory_order_acquire); }
    // Everything written has been taken by the server.
    bool AllTaken() const { return Taken() >= Size(); }
    bool Full() const { return full_.load(std::memory_order_acquire); }

private:
    // Pieces from where the last went, up to `size`, at most `most` of them.
    void SendOn(const StreamPieceSend& send, size_t size, int most);

    size_t limit_;
    std::unique_ptr<char[]> bytes_;  // the whole bound, so a write never allocates
    std::atomic<size_t> size_{0};
    std::atomic<size_t> taken_{0};
    std::atomic<bool> full_{false};
    std::atomic<bool> refused_{false};  // by the server: nothing more goes
    size_t sent_ = 0;
    size_t takenSeen_ = 0;
    int64_t progressMs_ = 0;  // when the server last took more
    bool toldFull_ = false;
};

}  // namespace spaceduel
