#include <gtest/gtest.h>

#include <utility>

#include "platform/indexed_frame.h"

namespace spaceduel {
namespace {

// A picture of its own for every test: black, drawing and fill colour 15,
// the pen at (0, 0).
class IndexedFrameDrawing : public ::testing::Test {
protected:
    // Pixels of one colour inside a rectangle, edges included.
    int CountColour(int x1, int y1, int x2, int y2, int colour) const {
        int n = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) n += frame.PixelAt(x, y) == colour;
        return n;
    }
    int CountLit(int x1, int y1, int x2, int y2) const {
        return (x2 - x1 + 1) * (y2 - y1 + 1) - CountColour(x1, y1, x2, y2, 0);
    }

    IndexedFrame frame;
};

TEST_F(IndexedFrameDrawing, LinesIncludeBothEndsAndStayConnected) {
    frame.SetDrawColour(9);
    frame.DrawLine(10, 10, 20, 14);
    EXPECT_EQ(frame.PixelAt(10, 10), 9);
    EXPECT_EQ(frame.PixelAt(20, 14), 9);
    EXPECT_EQ(CountColour(0, 0, 639, 479, 9), 11);  // one pixel per column on a shallow line
    frame.DrawLine(5, 30, 5, 30);
    EXPECT_EQ(frame.PixelAt(5, 30), 9);
    frame.DrawLine(50, 40, 50, 30);  // drawn upwards
    EXPECT_EQ(CountColour(50, 30, 50, 40, 9), 11);
}

TEST_F(IndexedFrameDrawing, CircleIsEightWaySymmetricOutline) {
    frame.SetDrawColour(3);
    frame.DrawCircle(100, 100, 5);
    for (auto [dx, dy] : {std::pair{0, 5}, {5, 0}, {0, -5}, {-5, 0}, {3, 4}, {4, 3}, {-3, 4}, {-4, -3}})
        EXPECT_EQ(frame.PixelAt(100 + dx, 100 + dy), 3) << dx << "," << dy;
    EXPECT_EQ(frame.PixelAt(100, 100), 0);  // an outline only
    for (int dy = -5; dy <= 5; ++dy)
        for (int dx = -5; dx <= 5; ++dx)
            EXPECT_EQ(frame.PixelAt(100 + dx, 100 + dy), frame.PixelAt(100 - dx, 100 + dy)) << dx << "," << dy;
    frame.DrawCircle(200, 200, 1);  // the smallest ring is four pixels round its centre
    EXPECT_EQ(CountColour(199, 199, 201, 201, 3), 4);
    EXPECT_EQ(frame.PixelAt(200, 200), 0);
}

TEST_F(IndexedFrameDrawing, BoxesAndFilledBoxesInEitherCornerOrder) {
    frame.SetDrawColour(15);
    frame.DrawBox(10, 10, 14, 13);
    EXPECT_EQ(CountColour(10, 10, 14, 13, 15), 14);  // the outline of a 5 x 4 box
    EXPECT_EQ(frame.PixelAt(12, 11), 0);

    frame.SetFillColour(7);
    frame.FillBox(299, 436, 180, 439);  // larger x first, as player 2's gauges pass it
    EXPECT_EQ(CountColour(170, 430, 310, 445, 7), 120 * 4);
    frame.FillBox(40, 45, 30, 41);
    EXPECT_EQ(CountColour(30, 41, 40, 45, 7), 11 * 5);
    EXPECT_EQ(frame.DrawColour(), 15);  // filling leaves the drawing colour alone
}

TEST_F(IndexedFrameDrawing, EverythingClipsAtAllFourEdges) {
    frame.SetDrawColour(12);
    frame.SetFillColour(12);
    frame.DrawLine(-50, 5, 700, 5);     // across left and right
    frame.DrawLine(5, -50, 5, 600);     // across top and bottom
    frame.FillBox(630, 470, 700, 700);  // bottom right corner
    frame.DrawCircle(0, 0, 3);          // top left corner
    frame.SetPixel(-1, 10, 12);
    frame.SetPixel(640, 10, 12);
    frame.SetPixel(10, 480, 12);
    EXPECT_EQ(CountColour(0, 5, 639, 5, 12), 640);
    EXPECT_EQ(CountColour(5, 0, 5, 479, 12), 480);
    EXPECT_EQ(CountColour(630, 470, 639, 479, 12), 100);
    EXPECT_EQ(frame.PixelAt(3, 0), 12);
    EXPECT_EQ(frame.PixelAt(0, 3), 12);
    // The crossing lines share one pixel; the corner box touches neither; of
    // the radius-3 ring round (0, 0) only its five pixels with x, y >= 0 show.
    EXPECT_EQ(CountColour(0, 0, 639, 479, 12), 640 + 480 - 1 + 100 + 5);
}

TEST_F(IndexedFrameDrawing, PenMovesWithPenLinesAndClearResetsIt) {
    frame.SetDrawColour(2);
    frame.MovePen(10, 10);
    frame.DrawPenLine(20, 10);
    frame.DrawPenLine(20, 20);
    EXPECT_EQ(frame.PenX(), 20);
    EXPECT_EQ(frame.PenY(), 20);
    EXPECT_EQ(CountColour(10, 10, 20, 20, 2), 21);
    frame.DrawLine(0, 0, 5, 5);  // plain lines leave the pen where it is
    EXPECT_EQ(frame.PenX(), 20);
    frame.Clear();
    EXPECT_EQ(frame.PenX(), 0);
    EXPECT_EQ(frame.PenY(), 0);
    EXPECT_EQ(CountLit(0, 0, 639, 479), 0);
}

TEST_F(IndexedFrameDrawing, SetPixelKeepsTheDrawColour) {
    frame.SetDrawColour(5);
    frame.SetPixel(3, 4, 14);
    EXPECT_EQ(frame.PixelAt(3, 4), 14);
    EXPECT_EQ(frame.DrawColour(), 5);
}

// The window repaints only a changed picture: a pixel drawn over itself, or
// a clear of a black picture, asks for nothing.
TEST_F(IndexedFrameDrawing, OnlyANewPixelValueMarksThePictureChanged) {
    EXPECT_FALSE(frame.Changed());
    frame.Clear();
    EXPECT_FALSE(frame.Changed());
    frame.SetPixel(7, 8, 4);
    EXPECT_TRUE(frame.Changed());
    frame.MarkSeen();
    frame.SetPixel(7, 8, 4);
    frame.SetDrawColour(4);
    frame.DrawLine(7, 8, 7, 8);
    EXPECT_FALSE(frame.Changed());
    frame.SetPixel(7, 8, 0);
    EXPECT_TRUE(frame.Changed());
    frame.MarkSeen();
    frame.SetPixel(7, 9, 4);
    frame.MarkSeen();
    frame.Clear();
    EXPECT_TRUE(frame.Changed());
}

}  // namespace
}  // namespace spaceduel
