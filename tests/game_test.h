#pragma once
// A fresh run for every test: game data as at program start, a black picture
// with white colours, and a new headless platform installed for the game.

#include <gtest/gtest.h>

#include "core/game_state.h"
#include "platform/headless/headless_platform.h"
#include "platform/screen.h"

namespace spaceduel {

class GameTest : public ::testing::Test {
protected:
    GameTest() {
        ResetGameData();
        Screen() = IndexedFrame{};
    }

    // Pixels of one colour inside a rectangle, edges included.
    static int CountColour(int x1, int y1, int x2, int y2, int colour) {
        int n = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) n += Screen().PixelAt(x, y) == colour;
        return n;
    }
    // Pixels other than black inside a rectangle.
    static int CountLit(int x1, int y1, int x2, int y2) {
        return (x2 - x1 + 1) * (y2 - y1 + 1) - CountColour(x1, y1, x2, y2, 0);
    }

    HeadlessPlatform pf;
    PlatformInstall install{pf};
};

}  // namespace spaceduel
