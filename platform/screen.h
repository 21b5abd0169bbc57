#pragma once
// The game's picture: one 640 x 480 frame of palette indices for the whole
// run, with the drawing colours and the pen. The game draws into it; the
// installed platform shows it.

#include "platform/indexed_frame.h"

namespace spaceduel {

IndexedFrame& Screen();

// Enters graphics: a black picture, white drawing and fill colours, the pen
// at (0, 0), shown by the installed platform from now on.
void OpenScreen();

// Done with graphics; the picture stays as it was.
void CloseScreen();

}  // namespace spaceduel
