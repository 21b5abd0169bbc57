#pragma once
// A room's duel opened for watching in the window: the room server asked
// before any window opens, then the room's stream read as it grows, to be
// played as a growing recording. (The room's messages stay out of sight
// here, beside the network duel's.)

#include <memory>
#include <string>

#include "platform/machine/growing_recording.h"
#include "platform/net/host_port.h"

namespace spaceduel {

class RoomWatcher;

struct WatchedRoom {
    WatchedRoom();
    WatchedRoom(WatchedRoom&&) noexcept;
    WatchedRoom& operator=(WatchedRoom&&) noexcept;
    ~WatchedRoom();
    // Stops the reading, before whatever holds `keys` goes.
    void StopReading();

    std::unique_ptr<RoomWatcher> reader;     // reads the stream into `keys`
    std::unique_ptr<GrowingRecording> keys;  // for Machine::Watch
    std::string error;                       // one line when the room cannot be watched
};

// `code` as CodeText shows it.
WatchedRoom OpenWatchedRoom(const HostPort& server, const std::string& code);

}  // namespace spaceduel
