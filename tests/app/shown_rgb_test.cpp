/*
 * Pins down the conversion of palette indices into RGB, three bytes per pixel in pixel order, with
 * index 0 taking the colour of the backdrop passed as second argument. One test converts a handful
 * of indices, the other a whole frame.
 */
#include "platform/shown_rgb.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/indexed_frame.h"

namespace spaceduel {
namespace {

TEST(ShownRgb, ColourZeroShowsTheBackdrop) {
    const std::vector<uint8_t> indices = {0, 1, 14, 15, 0};
    // Backdrop 4 is red (AA0000); 1 blue, 14 yellow, 15 white.
    EXPECT_EQ(ShownRgb(indices, 4), (std::vector<uint8_t>{0xAA, 0x00, 0x00, 0x00, 0x00, 0xAA, 0xFF, 0xFF, 0x55, 0xFF,
                                                          0xFF, 0xFF, 0xAA, 0x00, 0x00}));
    // Backdrop 0 turns the zeros black and leaves the bytes of the other indices as they were.
    EXPECT_EQ(ShownRgb(indices, 0), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x00, 0x00, 0xAA, 0xFF, 0xFF, 0x55, 0xFF,
                                                          0xFF, 0xFF, 0x00, 0x00, 0x00}));
}

TEST(ShownRgb, OfAWholeFrame) {
    IndexedFrame frame;
    frame.SetPixel(639, 479, 2);  // green, 00AA00, the very last pixel
    const std::vector<uint8_t> rgb = ShownRgb(frame.Pixels(), 1);
    // Asserted first, since the slices below need three bytes at either end.
    ASSERT_EQ(rgb.size(), 640u * 480u * 3u);
    EXPECT_EQ((std::vector<uint8_t>(rgb.begin(), rgb.begin() + 3)), (std::vector<uint8_t>{0x00, 0x00, 0xAA}));
    EXPECT_EQ((std::vector<uint8_t>(rgb.end() - 3, rgb.end())), (std::vector<uint8_t>{0x00, 0xAA, 0x00}));
}

}  // namespace
}  // namespace spaceduel
