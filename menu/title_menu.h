#pragma once
// The title menu, shown before a run when no way to play was asked for:
// two players at one keyboard, one against the computer (its level, its
// seat), a duel on this network (host, or join an address), watching a
// recording, the keys screen, the sound's volume, reduced flashing, and
// leaving. It is not part of any run: it reads keys with WaitKey, which
// counts no polls, draws nothing the run keeps (the run starts on a
// cleared picture) and draws no random number.

#include "menu/menu_choices.h"
#include "menu/menu_device.h"

namespace spaceduel {

// The lines of the menu, top to bottom.
enum class TitleLine { TwoPlayers, Computer, Level, Seat, Host, Join, Friend, Watch, Keys, Sound, Flashing, Quit };
inline constexpr int kTitleLineCount = 12;

// The volume changes by this much a press.
inline constexpr int kVolumeStep = 10;

// Runs the menu until a way to play is chosen, or leaving; the picture
// holds the menu's last screen.
MenuResult RunTitleMenu(const MenuInput& input, const MenuDevice& device);

}  // namespace spaceduel
