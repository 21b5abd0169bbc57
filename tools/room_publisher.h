#pragma once
// The host's room on a room server, which the agreed stream goes to as it
// is played, for the room's watchers: the window's room duel, without the
// duel itself going through the room. For the tests of watching.

#include <memory>
#include <string>

#include "platform/recorder.h"

namespace spaceduel {

class RoomPublisher {
public:
    RoomPublisher();
    ~RoomPublisher();
    // Makes a room on the server at HOST:PORT and says its code on
    // standard error; false with one line in `error`.
    bool Open(const std::string& where, std::string& error);
    // From the start of the game: the copy's lines go to the room, sent
    // on a thread of its own.
    void Start(Recorder& copy);
    // Everything sent and taken (or 5 s gone by), the host leaves the room.
    void Stop();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace spaceduel
