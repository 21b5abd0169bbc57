# The room server's messages, a player's or watcher's UDP end of it, and
# the invitation a host gives its friend. Included by the top level beside
# platform/net: nothing of ENet.
spaceduel_layer(spaceduel_room_client platform/net
  HEADERS room_message.h room_client.h room_invitation.h
  SOURCES room_message.cpp room_client.cpp room_invitation.cpp
  USES spaceduel_net_codes spaceduel_core)
