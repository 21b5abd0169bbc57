# The room server's messages, a player's or watcher's UDP end of it, and
# the invitation a host gives its friend. Included by the top level beside
# platform/net: nothing of ENet.
spaceduel_layer(spaceduel_room_client platform/net
  HEADERS room_message.h room_client.h room_invitation.h
  SOURCES room_message.cpp room_client.cpp room_invitation.cpp
  USES spaceduel_net_codes spaceduel_core)

# A room's stream: the host's copy of the run's recording for the room's
# watchers, and a watcher's reading of it.
spaceduel_layer(spaceduel_room_stream platform/net
  HEADERS room_stream.h room_watcher.h
  SOURCES room_stream.cpp room_watcher.cpp
  USES spaceduel_room_client spaceduel_platform spaceduel_core)
find_package(Threads REQUIRED)
target_link_libraries(spaceduel_room_stream PRIVATE Threads::Threads)
