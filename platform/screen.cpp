/*
 * Owns the single picture, blanks it before the platform opens, and passes opening and closing on
 * to the installed platform.
 */
#include "platform/screen.h"

#include "platform/platform.h"

namespace spaceduel {

namespace {
IndexedFrame picture;
}

IndexedFrame& Screen() { return picture; }

void OpenScreen() {
    picture = IndexedFrame{};
    platform().OpenScreen();
}

void CloseScreen() { platform().CloseScreen(); }

}  // namespace spaceduel
