#include <gtest/gtest.h>

#include "battle/ship_motion.h"
#include "duel_fixture.h"
#include "render/ship_drawing.h"
#include "screen_compare.h"

namespace spaceduel {
namespace {

class ShipMotion : public DuelTest {};

TEST_F(ShipMotion, OneStepAlongTheHeadingWithTheArenaWrap) {
    struct Case {
        double x, y;
        int16 heading, speed;
        double wantX, wantY;
        int16 pixelX, pixelY;
    };
    const Case cases[] = {
        {500, 300, 90, 5, 500, 295, 500, 295},
        {300, 200, 0, 3, 303, 200, 303, 200},
        {300, 200, 180, 3, 297, 200, 297, 200},
        {300, 200, 270, 3, 300, 203, 300, 203},
        {300, 200, 90, -5, 300, 205, 300, 205},  // backwards along the heading
        {300, 22, 90, 5, 300, 417, 300, 417},    // 17 is 3 past the top: 3 short of the bottom
        {619, 200, 0, 3, 22, 200, 22, 200},      // 622 is 2 past the right edge
        {21, 200, 180, 3, 618, 200, 618, 200},
        {300, 419, 270, 4, 300, 23, 300, 23},
        {25, 200, 180, 5, 20, 200, 20, 200},     // the edges themselves do not wrap
        {615, 200, 0, 5, 620, 200, 620, 200},
        {300, 25, 90, 5, 300, 20, 300, 20},
        {300, 415, 270, 5, 300, 420, 300, 420},
        {30.4, 40.6, 0, 0, 30.4, 40.6, 30, 41},  // at rest the position stays, rounded
        {22, 22, 135, 5, 618.464, 418.464, 618, 418},  // both axes wrap in one step
    };
    for (const Case& c : cases) {
        one.exactX = c.x;
        one.exactY = c.y;
        one.heading = c.heading;
        one.speed = c.speed;
        MoveShip(one);
        EXPECT_NEAR(one.exactX, c.wantX, 1e-3) << c.x << "," << c.y << " h" << c.heading;
        EXPECT_NEAR(one.exactY, c.wantY, 1e-3) << c.x << "," << c.y << " h" << c.heading;
        EXPECT_EQ(one.x, c.pixelX) << c.x << "," << c.y << " h" << c.heading;
        EXPECT_EQ(one.y, c.pixelY) << c.x << "," << c.y << " h" << c.heading;
    }
}

TEST_F(ShipMotion, FractionsAddUpOnTheExactPosition) {
    // 0.7071 a step on each axis: 100.71 / 299.29, 101.41 / 298.59, 102.12 / 297.88.
    Place(one, 100, 300, 45);
    one.speed = 1;
    const std::pair<int16, int16> want[] = {{101, 299}, {101, 299}, {102, 298}};
    for (auto [x, y] : want) {
        MoveShip(one);
        EXPECT_EQ(one.x, x);
        EXPECT_EQ(one.y, y);
    }
}

TEST_F(ShipMotion, ErasedAtTheOldPlaceAndDrawnAtTheNew) {
    Place(one, 300, 200, 0);
    DrawShip(one);
    one.speed = 40;
    MoveShip(one);
    EXPECT_EQ(CountLit(287, 187, 313, 213), 0);
    EXPECT_GT(CountLit(327, 187, 353, 213), 0);

    // At rest the ship is still erased and drawn again: anything else in
    // its square goes.
    Screen().SetFillColour(5);
    Screen().FillBox(330, 190, 350, 210);
    one.speed = 0;
    MoveShip(one);
    EXPECT_EQ(ShipDifferences(one), 0);  // over 327..353 x 187..213
}

TEST_F(ShipMotion, CloakedShipMovesUnseen) {
    Place(one, 300, 200, 90);
    one.speed = 10;
    one.mode = ModeCloaked;
    Screen().SetFillColour(5);
    Screen().FillBox(280, 170, 320, 220);
    const std::vector<uint8_t> before = Screen().Pixels();
    MoveShip(one);
    EXPECT_EQ(one.y, 190);
    EXPECT_EQ(Screen().Pixels(), before);
}

}  // namespace
}  // namespace spaceduel
