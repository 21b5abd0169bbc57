# Two players behind home routers: whether they reach each other directly,
# over the room client's socket. Included by the top level beside it.
spaceduel_layer(spaceduel_hole_punch platform/net
  HEADERS hole_punch.h
  SOURCES hole_punch.cpp
  USES spaceduel_room_client spaceduel_core)
