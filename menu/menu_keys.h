#pragma once
// The menu's keys, read from the game's one key stream with WaitKey (which
// counts no polls): either player's turns, thrust and brake move through
// it, either confirm key (or a pad's A) takes a line, Esc goes back and
// Ctrl-Q leaves the game. A player's own keys and a pad give these codes.

#include <cstdint>

namespace spaceduel {

enum class MenuMove { Up, Down, Left, Right, Take, Back, Quit, Other };

struct MenuKey {
    MenuMove move = MenuMove::Other;
    uint8_t code = 0;  // a plain key's code; 0 for an extended key
};

// Blocks until a key comes, both codes of an extended key read.
MenuKey ReadMenuKey();

// A key as typed into a line of text: Enter takes the line, Esc and Ctrl-Q
// leave it, 8 (Backspace) rubs out.
MenuKey ReadTypedKey();

}  // namespace spaceduel
