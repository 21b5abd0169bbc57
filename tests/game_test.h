#pragma once
// A fresh run for every test: game data as at program start and a new
// headless platform installed for the game to draw on.

#include <gtest/gtest.h>

#include "core/game_data.h"
#include "platform/headless_platform.h"

namespace spaceduel {

class GameTest : public ::testing::Test {
protected:
    GameTest() { ResetGameData(); }

    // Pixels of one colour inside a rectangle, edges included.
    int CountColour(int x1, int y1, int x2, int y2, int colour) const {
        int n = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) n += pf.PixelAt(x, y) == colour;
        return n;
    }
    // Pixels other than black inside a rectangle.
    int CountLit(int x1, int y1, int x2, int y2) const {
        return (x2 - x1 + 1) * (y2 - y1 + 1) - CountColour(x1, y1, x2, y2, 0);
    }

    HeadlessPlatform pf;
    PlatformInstall install{pf};
};

}  // namespace spaceduel
