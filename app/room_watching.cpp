/*
 * Checks the code, has RoomWatcher ask the server, and only then starts the reader, which feeds
 * the growing recording until StopReading.
 */
#include "app/room_watching.h"

#include <utility>

#include "platform/net/room_message.h"
#include "platform/net/room_watcher.h"

namespace spaceduel {

// Defined here because the header only declares RoomWatcher, and unique_ptr needs the whole type
// to delete it.
WatchedRoom::WatchedRoom() = default;
WatchedRoom::WatchedRoom(WatchedRoom&&) noexcept = default;
WatchedRoom& WatchedRoom::operator=(WatchedRoom&&) noexcept = default;
WatchedRoom::~WatchedRoom() = default;

void WatchedRoom::StopReading() { reader.reset(); }

WatchedRoom OpenWatchedRoom(const HostPort& server, const std::string& code) {
    WatchedRoom room;
    const std::optional<RoomCode> parsed = ParseRoomCode(code);
    if (!parsed) {
        room.error = "a room's code is six letters and digits such as HJK7MN";
        return room;
    }
    room.reader = RoomWatcher::Open(server.host, server.port, *parsed, room.error);
    if (!room.reader) return room;
    room.keys = std::make_unique<GrowingRecording>();
    // The callbacks hold the recording's own address, which stays good when the WatchedRoom is
    // moved.
    GrowingRecording* keys = room.keys.get();
    room.reader->Start({[keys](std::span<const uint8_t> bytes) { keys->Append(bytes); },
                        [keys](const std::string& why) { keys->Cut(why); }});
    return room;
}

}  // namespace spaceduel
