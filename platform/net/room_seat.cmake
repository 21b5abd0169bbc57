# The window's WebSocket to the room server (Boost.Beast, headers alone,
# kept out of its header so nothing above sees Boost; wss:// over OpenSSL),
# and the window's seat in a room duel, which turns to it when the other
# seat is a page.
# Included by the top level beside platform/net: the page links neither.
find_package(Boost 1.74 REQUIRED)
find_package(OpenSSL REQUIRED)
spaceduel_layer(spaceduel_native_web_socket platform/net
  HEADERS native_web_socket_channel.h
  SOURCES native_web_socket_channel.cpp
  USES spaceduel_relay_link spaceduel_room_client spaceduel_net_codes spaceduel_core)
target_link_libraries(spaceduel_native_web_socket PRIVATE Boost::headers OpenSSL::SSL OpenSSL::Crypto Threads::Threads)

spaceduel_layer(spaceduel_room_seat platform/net
  HEADERS room_seat_link.h
  SOURCES room_seat_link.cpp
  USES spaceduel_native_web_socket spaceduel_relay_link spaceduel_net spaceduel_lockstep spaceduel_core)
