# The room server's messages, and a player's or watcher's UDP end of it.
# Included by the top level beside platform/net: nothing of ENet.
spaceduel_layer(spaceduel_room_client platform/net
  HEADERS room_message.h room_client.h
  SOURCES room_message.cpp room_client.cpp
  USES spaceduel_core)

# The host's copy of the run's recording for the room's watchers.
spaceduel_layer(spaceduel_room_stream platform/net
  HEADERS room_stream.h
  SOURCES room_stream.cpp
  USES spaceduel_room_client spaceduel_platform spaceduel_core)
