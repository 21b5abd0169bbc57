#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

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

// The same strokes drawn the plain way, one checked pixel at a time: the
// picture's runs and unchecked drawing must come to exactly these pixels.
struct PlainPicture {
    std::vector<uint8_t> pixels;
    void Plot(int x, int y, int c) {
        if (x >= 0 && y >= 0 && x < kScreenWidth && y < kScreenHeight)
            pixels[static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(x)] = static_cast<uint8_t>(c);
    }
    void Line(int x1, int y1, int x2, int y2, int c) {
        const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
        const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
        int err = dx + dy;
        for (;;) {
            Plot(x1, y1, c);
            if (x1 == x2 && y1 == y2) return;
            const int e2 = 2 * err;
            if (e2 >= dy) err += dy, x1 += sx;
            if (e2 <= dx) err += dx, y1 += sy;
        }
    }
    void Circle(int cx, int cy, int r, int c) {
        for (int x = 0, y = r, d = 1 - r; x <= y; ++x) {
            for (auto [px, py] : {std::pair{x, y}, {y, x}, {-x, y}, {-y, x}, {x, -y}, {y, -x}, {-x, -y}, {-y, -x}})
                Plot(cx + px, cy + py, c);
            d += d < 0 ? 2 * x + 3 : 2 * (x - y--) + 5;
        }
    }
};

struct Stroke {
    bool circle;
    int a, b, c, d;  // circle: x, y, r; line: x1, y1, x2, y2
};

// A striped picture that holds colour 9 in places, for drawings to land on.
IndexedFrame Striped() {
    IndexedFrame frame;
    for (int x = 0; x < kScreenWidth; x += 7) {
        frame.SetFillColour(x % 3 == 0 ? 9 : 4);
        frame.FillBox(x, (x * 13) % 200, x + 2, 479 - (x * 7) % 150);
    }
    frame.MarkSeen();
    return frame;
}

// A row's count in `after` moved from `before` exactly where its pixels
// moved from `was`.
void ExpectRowsCountedWhereChanged(const std::vector<uint8_t>& was, const std::vector<uint64_t>& before,
                                   const IndexedFrame& after, const ::testing::Message& what) {
    for (size_t y = 0; y < kScreenHeight; ++y) {
        const auto row = static_cast<std::ptrdiff_t>(y * kScreenWidth);
        const bool changed =
            !std::equal(was.begin() + row, was.begin() + row + kScreenWidth, after.Pixels().begin() + row);
        EXPECT_EQ(after.Versions().rows[y] != before[y], changed) << what << " row " << y;
    }
}

// Inside, touching each edge, across each edge and wholly beyond it.
const Stroke kStrokes[] = {
    {false, 10, 20, 60, 20},   {false, 60, 21, 10, 21},     {false, -30, 0, 700, 0},     {false, 0, 479, 639, 479},
    {false, 630, 5, 650, 5},   {false, -9, 5, -1, 5},       {false, 3, -5, 3, 500},      {false, 639, 470, 639, 400},
    {false, 640, 0, 640, 479}, {false, 20, -9, 20, -1},     {false, 100, 100, 140, 117}, {false, 140, 100, 100, 160},
    {false, -20, -7, 30, 40},  {false, 620, 470, 660, 490}, {false, 5, 5, 5, 5},         {false, 0, 0, 639, 479},
    {false, 700, 10, 800, 90}, {true, 100, 100, 0, 0},      {true, 100, 100, 1, 0},      {true, 200, 200, 2, 0},
    {true, 300, 300, 9, 0},    {true, 320, 240, 100, 0},    {true, 13, 13, 13, 0},       {true, 626, 466, 13, 0},
    {true, 12, 240, 13, 0},    {true, 320, 4, 5, 0},        {true, 637, 240, 5, 0},      {true, 320, 478, 4, 0},
    {true, 0, 0, 3, 0},        {true, 639, 479, 10, 0},     {true, 320, 240, 400, 0},    {true, -5, 100, 4, 0},
    {true, 320, 490, 7, 0},    {true, 50, 50, -1, 0},
};

// Runs and unchecked drawing land on the very pixels of the plain drawing,
// over a striped picture that already holds the stroke's colour in places;
// a row's count moves exactly when a pixel of it took a new colour, and
// drawing the same again moves nothing.
TEST(IndexedFrameStrokes, LandOnThePlainPixelsAndCountTheRowsTheyChange) {
    for (const Stroke& s : kStrokes) {
        IndexedFrame frame = Striped();
        const std::vector<uint8_t> before = frame.Pixels();
        const std::vector<uint64_t> countsBefore = frame.Versions().rows;
        PlainPicture plain{before};
        frame.SetDrawColour(9);
        if (s.circle) {
            frame.DrawCircle(s.a, s.b, s.c);
            if (s.c >= 0) plain.Circle(s.a, s.b, s.c, 9);
        } else {
            frame.DrawLine(s.a, s.b, s.c, s.d);
            plain.Line(s.a, s.b, s.c, s.d, 9);
        }
        const auto what = ::testing::Message()
                          << (s.circle ? "circle " : "line ") << s.a << "," << s.b << "," << s.c << "," << s.d;
        ASSERT_EQ(frame.Pixels(), plain.pixels) << what;
        ExpectRowsCountedWhereChanged(before, countsBefore, frame, what);
        EXPECT_EQ(frame.Changed(), before != plain.pixels) << what;

        const std::vector<uint64_t> countsDrawn = frame.Versions().rows;
        frame.MarkSeen();
        if (s.circle) {
            frame.DrawCircle(s.a, s.b, s.c);
        } else {
            frame.DrawLine(s.a, s.b, s.c, s.d);
        }
        EXPECT_EQ(frame.Versions().rows, countsDrawn) << what << " drawn again";
        EXPECT_FALSE(frame.Changed()) << what << " drawn again";
    }
}

// Where the drawing of a stamp may land: inside, touching and across each
// edge, and with its last columns just past the right edge.
const std::pair<int, int> kStampPlaces[] = {{100, 100}, {0, 0},     {-10, 200}, {620, 200}, {613, 50}, {608, 60},
                                            {300, -12}, {300, 460}, {-30, -30}, {639, 479}, {700, 100}};

// Some strokes of several colours, colour 0 among them, round (x, y).
void DrawStrokes(IndexedFrame& frame, int x, int y) {
    frame.SetDrawColour(0);
    frame.DrawLine(x, y, x + 26, y + 26);
    frame.SetDrawColour(9);
    frame.DrawCircle(x + 13, y + 13, 9);
    frame.SetDrawColour(14);
    frame.DrawLine(x + 26, y, x, y + 20);
    frame.SetPixel(x + 26, y + 26, 3);
}

// A stamp taken from strokes drawn over a box of one colour and laid down
// elsewhere sets exactly the pixels the strokes set, clipped like them,
// and counts the rows it changes, not the rows it only passes; laid over a
// fill, it gives the fill and then the stamp.
TEST(IndexedFrameStamps, LayDownThePixelsTheirStrokesSet) {
    for (auto [x, y] : kStampPlaces) {
        const auto what = ::testing::Message() << "at " << x << "," << y;
        IndexedFrame scratch;
        scratch.SetFillColour(7);
        scratch.FillBox(x, y, x + 26, y + 26);
        DrawStrokes(scratch, x, y);
        const Stamp stamp = scratch.TakeStamp(x, y, 27, 27, 7);

        IndexedFrame wanted = Striped();
        DrawStrokes(wanted, x, y);
        IndexedFrame frame = Striped();
        const std::vector<uint8_t> was = frame.Pixels();
        const std::vector<uint64_t> before = frame.Versions().rows;
        frame.DrawStamp(x, y, stamp);
        ASSERT_EQ(frame.Pixels(), wanted.Pixels()) << what;
        ExpectRowsCountedWhereChanged(was, before, frame, what);

        const std::vector<uint64_t> drawn = frame.Versions().rows;
        frame.MarkSeen();
        frame.DrawStamp(x, y, stamp);
        EXPECT_EQ(frame.Versions().rows, drawn) << what << " laid down again";
        EXPECT_FALSE(frame.Changed()) << what << " laid down again";

        // Over a filled box, in one pass: the rows that end as they were
        // count no change, though the fill alone would have changed them.
        for (int fill : {0, 9}) {
            IndexedFrame filled = Striped();
            filled.SetFillColour(fill);
            filled.FillBox(x, y, x + 26, y + 26);
            filled.DrawStamp(x, y, stamp);
            for (int round = 0; round < 2; ++round) {
                const std::vector<uint8_t> was = frame.Pixels();
                const std::vector<uint64_t> before = frame.Versions().rows;
                frame.SetFillColour(fill);
                frame.DrawStampOverFill(x, y, stamp);
                ASSERT_EQ(frame.Pixels(), filled.Pixels()) << what << " over " << fill;
                ExpectRowsCountedWhereChanged(was, before, frame,
                                              ::testing::Message(what) << " over " << fill << " round " << round);
            }
            frame = Striped();
        }
    }
}

}  // namespace
}  // namespace spaceduel
