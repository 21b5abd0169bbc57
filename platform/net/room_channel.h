#pragma once
// One ordered, reliable connection to the room server that carries its
// messages whole, one room message each: the page's WebSocket (binary
// messages), or one in memory in the tests. What is sent before the
// connection is open goes once it opens.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace spaceduel {

class RoomChannel {
public:
    virtual ~RoomChannel() = default;

    virtual void Send(std::span<const uint8_t> message) = 0;
    // What arrived since the last look, oldest first.
    virtual std::vector<std::vector<uint8_t>> Take() = 0;
    // The connection failed or was closed; Failure() says why, in a line.
    virtual bool Closed() const = 0;
    virtual const std::string& Failure() const = 0;
    // Closes it once what was sent is through.
    virtual void Close() = 0;
    // A clock in nanoseconds that never goes back.
    virtual int64_t NowNs() const = 0;
};

}  // namespace spaceduel
