#pragma once
// When the window system or the sound system goes wrong, the player reads
// one line of the game's own, not a library's dump: the display that went
// away or the window destroyed from outside ends the game with status 1
// through EndProgram (the recording kept); a sound system that cannot play
// is one line and the game plays on silently.

namespace spaceduel {

// Before the sound starts: the sound library's own messages become at most
// one line. Only where that library is on the machine.
void QuietSoundLibrary();

// After the window is open: the display's errors become one line each.
void CatchDisplayErrors();

}  // namespace spaceduel
