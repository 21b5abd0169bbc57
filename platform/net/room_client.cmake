# The room server's messages, a player's or watcher's UDP end of it, and
# the invitation a host gives its friend. Included by the top level beside
# platform/net: nothing of ENet.
spaceduel_layer(spaceduel_room_client platform/net
  HEADERS room_message.h room_client.h room_invitation.h
  SOURCES room_message.cpp room_client.cpp room_invitation.cpp
  USES spaceduel_net_codes spaceduel_core)

# A room's stream: the host's copy of the run's recording for the room's
# watchers, and a watcher's reading of it, over whatever carries the
# server's messages (the page's too).
spaceduel_layer(spaceduel_room_stream platform/net
  HEADERS room_stream.h room_stream_reader.h
  SOURCES room_stream.cpp room_stream_reader.cpp
  USES spaceduel_room_client spaceduel_platform spaceduel_core)
# The window's watcher, reading over UDP on a thread of its own.
if(NOT EMSCRIPTEN)
  spaceduel_layer(spaceduel_room_watcher platform/net
    HEADERS room_watcher.h
    SOURCES room_watcher.cpp
    USES spaceduel_room_stream spaceduel_room_client spaceduel_core)
  find_package(Threads REQUIRED)
  target_link_libraries(spaceduel_room_watcher PRIVATE Threads::Threads)
endif()
