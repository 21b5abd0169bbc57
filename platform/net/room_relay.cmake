# A network duel through a room server's relay, over one ordered connection
# to it, a room's watcher over one, and for the page that connection: the
# browser's WebSocket.
spaceduel_layer(spaceduel_relay_link platform/net
  HEADERS room_channel.h relay_link.h room_channel_watcher.h
  SOURCES relay_link.cpp room_channel_watcher.cpp
  USES spaceduel_lockstep spaceduel_room_stream spaceduel_room_client spaceduel_core)
if(EMSCRIPTEN)
  spaceduel_layer(spaceduel_web_socket platform/net
    HEADERS web_socket_channel.h
    SOURCES web_socket_channel.cpp
    USES spaceduel_relay_link spaceduel_core)
  target_link_options(spaceduel_web_socket INTERFACE -lwebsocket.js)
endif()
