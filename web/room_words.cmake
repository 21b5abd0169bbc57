# The page's words for a friend's room: the page's own, and built natively
# too, for their tests.
spaceduel_layer(spaceduel_room_words web
  HEADERS room_words.h
  SOURCES room_words.cpp
  USES spaceduel_room_client spaceduel_net_codes spaceduel_core)
