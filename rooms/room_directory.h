#pragma once
// Where each room code lives. One server alone keeps its rooms in its own
// table; servers side by side share a directory (Redis), so a code is
// unique across all of them and a guest that reaches the wrong one is told
// where its room is.

#include <optional>
#include <string>

#include "platform/net/room_message.h"

namespace spaceduel {

class RoomDirectory {
public:
    virtual ~RoomDirectory() = default;
    // Takes the code for this server; false if another room has it anywhere.
    virtual bool Claim(const RoomCode& code) = 0;
    // The server that holds the code, if another one does.
    virtual std::optional<std::string> FindElsewhere(const RoomCode& code) = 0;
    // The room is still in use: keep its entry.
    virtual void Refresh(const RoomCode& code) = 0;
    virtual void Release(const RoomCode& code) = 0;
};

// No other servers: every code is this server's, and the room table itself
// is the directory.
class LocalDirectory final : public RoomDirectory {
public:
    bool Claim(const RoomCode&) override { return true; }
    std::optional<std::string> FindElsewhere(const RoomCode&) override { return std::nullopt; }
    void Refresh(const RoomCode&) override {}
    void Release(const RoomCode&) override {}
};

}  // namespace spaceduel
