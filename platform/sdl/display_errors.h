#pragma once
// When the window system or the sound system goes wrong, the player reads
// one line of the game's own, not a library's dump: the display that went
// away or the window destroyed from outside ends the game with status 1
// through EndProgram (the recording kept); a sound system that cannot play
// is one line and the game plays on silently.

#include <functional>

namespace spaceduel {

// Before the sound starts: the sound library's own messages become at most
// one line. Only where that library is on the machine.
void QuietSoundLibrary();

// After the window is open: the display's errors become one line each.
void CatchDisplayErrors();

// The window goes at the end of the run, by `closeWindow`: the display's
// complaints from then on (a request still on its way to the window now
// destroyed) are no fault, and `display` (Xlib's, or nullptr) is settled
// with the game's handler still in charge, before SDL hands the display
// back to Xlib's own, which would end the program over them.
void CloseWindowQuietly(void* display, const std::function<void()>& closeWindow);

}  // namespace spaceduel
