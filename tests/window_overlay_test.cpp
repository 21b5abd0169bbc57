// What the window lays over the picture: signs in words each on a box of
// their own, so two of them far apart leave the picture between them seen.

#include "platform/sdl/window_overlay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/palette.h"
#include "text/text_mask.h"

namespace spaceduel {
namespace {

class WindowOverlayTest : public ::testing::Test {
protected:
    WindowOverlayTest()
        : surface_(SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 32, SDL_PIXELFORMAT_ARGB8888)) {}
    ~WindowOverlayTest() override { SDL_FreeSurface(surface_); }

    uint8_t Alpha(int x, int y) const {
        const uint32_t pixel = static_cast<const uint32_t*>(surface_->pixels)[y * (surface_->pitch / 4) + x];
        return static_cast<uint8_t>(pixel >> 24);
    }

    SDL_Surface* surface_;
};

TEST_F(WindowOverlayTest, SignsFarApartStandOnBoxesOfTheirOwn) {
    ASSERT_NE(surface_, nullptr);
    OverlayState state;
    state.signs = MaskUnion(TextMask(160, 70, "left"), TextMask(480, 70, "right"));
    const SDL_Rect covered = DrawOverlay(surface_, state);
    EXPECT_GT(Alpha(160, 68), 0);  // the left box, above its letters
    EXPECT_GT(Alpha(480, 68), 0);
    EXPECT_EQ(Alpha(320, 72), 0);  // the picture between them
    EXPECT_EQ(Alpha(160, 100), 0);
    EXPECT_LT(covered.x, 160);
    EXPECT_GT(covered.x + covered.w, 480);
    // Every lit pixel of a sign is white and whole.
    for (int y = 60; y < 90; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            if (state.signs[static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(x)] != 0) {
                EXPECT_EQ(Alpha(x, y), 255);
            }
        }
    }
}

TEST_F(WindowOverlayTest, APausedPictureIsDimmedAroundItsWords) {
    ASSERT_NE(surface_, nullptr);
    OverlayState state;
    state.paused = true;
    state.signs = TextMask(320, 286, "paused: press a key");
    DrawOverlay(surface_, state);
    EXPECT_EQ(Alpha(10, 10), 150);
    EXPECT_EQ(Alpha(320, 284), 200);  // the words' box, above them
}

}  // namespace
}  // namespace spaceduel
