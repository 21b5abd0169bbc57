/*
 * Checks TakeChangedBoxes, which compares a wanted picture with a shown one, returns the boxes
 * where they differ and copies the changes into the shown one. The first tests use plain pixel
 * arrays and look at the shape, order, coverage and number of the boxes. The later ones draw into
 * an IndexedFrame and pass its row counts too, so that rows whose counts stand can be passed over.
 * A take alters the shown picture, and with counts also the remembered versions, so each expected
 * result depends on the takes before it.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <vector>

#include "platform/changed_boxes.h"
#include "platform/indexed_frame.h"
#include "platform/palette.h"

namespace spaceduel {

// GoogleTest finds this by argument-dependent lookup, so it has to stay outside the unnamed
// namespace. A failed comparison then prints boxes as, say, "32x16 at 96,48".
void PrintTo(const ChangedBox& b, std::ostream* os) { *os << b.w << "x" << b.h << " at " << b.x << "," << b.y; }

namespace {

constexpr size_t kPitch = 648;  // the shown picture's rows are wider, as a window surface's may be
constexpr size_t kMost = 16;

struct Pictures {
    std::vector<uint8_t> want = std::vector<uint8_t>(kScreenWidth * kScreenHeight, 0);
    std::vector<uint8_t> shown = std::vector<uint8_t>(kPitch * kScreenHeight, 0);
    // Changes only the wanted picture; the shown one differs until the next Take. There is no
    // bounds check, so x and y must lie on the screen.
    void Set(int x, int y, uint8_t c) { want[static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(x)] = c; }
    std::vector<ChangedBox> Take() { return TakeChangedBoxes(want.data(), shown.data(), kPitch, kMost); }
    // Each picture is indexed by its own row length, and the spare columns at the end of a shown
    // row are not looked at.
    bool ShownIsWanted() const {
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x)
                if (shown[static_cast<size_t>(y) * kPitch + static_cast<size_t>(x)] !=
                    want[static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(x)])
                    return false;
        return true;
    }
};

// Right and bottom edges are exclusive: a box at x 96, 32 wide, covers columns 96 to 127.
bool Covers(const std::vector<ChangedBox>& boxes, int x, int y) {
    for (const ChangedBox& b : boxes)
        if (x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h) return true;
    return false;
}

TEST(ChangedBoxes, SendsOnlyWhatChanged) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> pixels;
        std::vector<ChangedBox> boxes;
    };
    // Boxes grow to whole tiles of 32 by 16: pixel (100, 50) lies in tile column 3 and row 3,
    // hence 96, 48. The vectors are compared in order, so the boxes must also come top to bottom.
    const Case cases[] = {
        {"nothing", {}, {}},
        {"a star: its tile", {{100, 50}}, {{96, 48, 32, 16}}},
        {"the last pixel", {{639, 479}}, {{608, 464, 32, 16}}},
        {"a line across two tiles: one box", {{60, 20}, {70, 20}}, {{32, 16, 64, 16}}},
        {"down two rows of tiles over the same span: one box", {{40, 15}, {40, 16}}, {{32, 0, 32, 32}}},
        {"two ships far apart: two boxes, not the screen between",
         {{10, 10}, {630, 470}},
         {{0, 0, 32, 16}, {608, 464, 32, 16}}},
        {"an L shape: the box below is narrower, so it is a box of its own",
         {{10, 10}, {40, 10}, {10, 20}},
         {{0, 0, 64, 16}, {0, 16, 32, 16}}},
    };
    for (const Case& c : cases) {
        Pictures p;
        for (auto [x, y] : c.pixels) p.Set(x, y, 12);
        EXPECT_EQ(p.Take(), c.boxes) << c.what;
        EXPECT_TRUE(p.ShownIsWanted()) << c.what;
        EXPECT_TRUE(p.Take().empty()) << c.what << ": shown twice";
    }
}

TEST(ChangedBoxes, RandomChangesAreAllCoveredByBoxesThatDoNotOverlap) {
    // A fixed seed gives the same changes on each run, so a failing round can be repeated.
    std::mt19937 random(7);
    Pictures p;
    for (int round = 0; round < 40; ++round) {
        std::vector<std::pair<int, int>> changes;
        const int count = 1 + static_cast<int>(random() % 30);
        for (int i = 0; i < count; ++i) {
            const int x = static_cast<int>(random() % kScreenWidth), y = static_cast<int>(random() % kScreenHeight);
            // Never 0, so a pixel still at its starting zero is sure to change.
            p.Set(x, y, static_cast<uint8_t>(1 + random() % 15));
            changes.emplace_back(x, y);
        }
        const std::vector<ChangedBox> boxes = p.Take();
        ASSERT_FALSE(boxes.empty());
        EXPECT_LE(boxes.size(), kMost);
        for (auto [x, y] : changes) EXPECT_TRUE(Covers(boxes, x, y)) << x << "," << y << " in round " << round;
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                const ChangedBox &a = boxes[i], &b = boxes[j];
                // Two boxes overlap only if their spans cross on both axes; the strict comparisons
                // let boxes share an edge.
                EXPECT_FALSE(a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h)
                    << "boxes " << i << " and " << j << " overlap in round " << round;
            }
        EXPECT_TRUE(p.ShownIsWanted());
    }
}

TEST(ChangedBoxes, TooManyBoxesBecomeTheOneAroundThemAll) {
    Pictures p;
    // A chequer of lone tiles, every other one across and down.
    for (int ty = 2; ty < 10; ty += 2)
        for (int tx = 1; tx < 15; tx += 2) p.Set(tx * kChangedTileWidth + 3, ty * kChangedTileHeight + 3, 9);
    // The chequer has 7 by 4 = 28 lone tiles, more than kMost. They span tile columns 1 to 13 and
    // rows 2 to 8, so the one box is 13 tiles wide and 7 high.
    EXPECT_EQ(p.Take(), (std::vector<ChangedBox>{{32, 32, 13 * 32, 7 * 16}}));
}

// A window's picture kept up to date from a frame by its row counts.
struct CountedWindow {
    std::vector<uint8_t> shown = std::vector<uint8_t>(kPitch * kScreenHeight, 0);
    // Belongs with the shown picture above: it tells which row counts that picture was last
    // brought up to, so the two must only change together, through Take.
    RowVersions versions;
    std::vector<ChangedBox> Take(const IndexedFrame& frame) {
        return TakeChangedBoxes(frame.Pixels().data(), frame.Versions(), shown.data(), kPitch, versions, kMost);
    }
    bool Shows(const IndexedFrame& frame) const {
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x)
                if (shown[static_cast<size_t>(y) * kPitch + static_cast<size_t>(x)] != frame.PixelAt(x, y))
                    return false;
        return true;
    }
};

TEST(ChangedBoxes, RowsWhoseCountsStandAreNotCompared) {
    IndexedFrame frame;
    frame.SetPixel(100, 50, 12);
    CountedWindow window;
    EXPECT_EQ(window.Take(frame), (std::vector<ChangedBox>{{96, 48, 32, 16}})) << "first show: every row compared";
    // Something other than the frame spoils a shown row: the counts say the
    // row is as it was, so it is trusted and left.
    window.shown[300 * kPitch + 5] = 3;
    frame.SetPixel(600, 10, 4);
    EXPECT_EQ(window.Take(frame), (std::vector<ChangedBox>{{576, 0, 32, 16}}));
    // The spoilt pixel still being 3 proves that row 300 was skipped; a full comparison would have
    // put the frame's pixel back.
    EXPECT_EQ(window.shown[300 * kPitch + 5], 3);
}

// A drawing method that changed pixels without moving their rows' counts would have those rows
// skipped, and Shows would then find the stale pixels.
TEST(ChangedBoxes, EveryWayOfDrawingMovesTheCountsOfTheRowsItChanges) {
    std::mt19937 random(11);
    IndexedFrame frame;
    CountedWindow window;
    // Gives 0 to most - 1; most must be above zero, as it is the divisor.
    auto at = [&](int most) { return static_cast<int>(random() % static_cast<unsigned>(most)); };
    for (int round = 0; round < 60; ++round) {
        frame.SetDrawColour(at(16));
        frame.SetFillColour(at(16));
        switch (round % 6) {
            case 0: frame.SetPixel(at(kScreenWidth), at(kScreenHeight), at(16)); break;
            case 1: frame.DrawLine(at(kScreenWidth), at(kScreenHeight), at(kScreenWidth), at(kScreenHeight)); break;
            case 2: frame.FillBox(at(kScreenWidth), at(kScreenHeight), at(kScreenWidth), at(kScreenHeight)); break;
            case 3: frame.DrawBox(at(kScreenWidth), at(kScreenHeight), at(kScreenWidth), at(kScreenHeight)); break;
            case 4: frame.DrawCircle(at(kScreenWidth), at(kScreenHeight), at(200)); break;
            case 5:
                // True in rounds 5, 17, 29, 41 and 53; the other rounds of this case draw nothing,
                // so a take without changes is tried too.
                if (round % 4 == 1) frame.Clear();
                break;
        }
        window.Take(frame);
        ASSERT_TRUE(window.Shows(frame)) << "round " << round;
    }
}

TEST(ChangedBoxes, APictureInAnothersPlaceIsComparedWhole) {
    // The same drawing into two pictures gives the same counts to different
    // pixels; a copy put in place of the shown one must still be sent.
    IndexedFrame first, second;
    first.SetPixel(10, 200, 5);
    second.SetPixel(400, 200, 6);
    CountedWindow window;
    window.Take(first);
    // The assignment replaces the pixels inside the same object, so neither the object's address
    // nor its counts need show that the picture is another one.
    first = second;
    // The first box wipes out the old pixel at x 10, the second brings the new one at x 400; both
    // lie in the tile row that starts at 192.
    EXPECT_EQ(window.Take(first), (std::vector<ChangedBox>{{0, 192, 32, 16}, {384, 192, 32, 16}}));
    EXPECT_TRUE(window.Shows(second));
    // The copy and its original go their own ways from the same counts.
    first.SetPixel(100, 300, 7);
    second.SetPixel(500, 300, 8);
    window.Take(first);
    // Row 300 was drawn on once in each picture, so equal counts may stand for different pixels.
    // This take has to undo the pixel at x 100 as well as bring the one at x 500.
    window.Take(second);
    EXPECT_TRUE(window.Shows(second));
}

}  // namespace
}  // namespace spaceduel
