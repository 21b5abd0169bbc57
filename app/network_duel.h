#pragma once
// The window game as one machine of a network duel: it waits for (or calls)
// the other machine, saying so in the window (the host with the duel's code,
// which the link is locked with), plays the match in lockstep with it and
// records the agreed stream. However the duel ends, the recording is kept; a
// duel that could not start, or ended by the other side, shows why until
// Esc.

#include <string>

#include "app/command_line.h"
#include "app/recording_folder.h"
#include "platform/sdl/sdl_platform.h"

namespace spaceduel {

// Gives the window's pause to the duel, so a pause on either machine
// pauses both, and its Ctrl+N to the line's figures (round trip, delay,
// loss and waits) in the window's corner; set before the window is made.
void ShareThePause(SdlOptions& options);

// Plays the duel on `window`, recording at `recording` (nowhere: not
// recorded); however the program ends meanwhile, the recording ends at the
// duel's polls. A duel in a room goes through the command line's server,
// or the invitation's, or the settings' for a host whose port is not
// written; a page in the other seat is met at the command line's
// WebSocket, or the settings' for their server. Returns the exit status
// (see duel_exit_status.h).
int PlayNetworkDuel(SdlPlatform& window, const CommandLine& line, const RecordingPlace& recording,
                    const NetworkSettings& settings);

}  // namespace spaceduel
