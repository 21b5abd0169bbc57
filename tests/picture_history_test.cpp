#include "battle/picture_history.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace spaceduel {
namespace {

// What a saved picture must bring back: every pixel, the pen and the colours.
struct Whole {
    std::vector<uint8_t> pixels;
    int drawColour, fillColour, penX, penY;
    explicit Whole(const IndexedFrame& f)
        : pixels(f.Pixels()), drawColour(f.DrawColour()), fillColour(f.FillColour()), penX(f.PenX()), penY(f.PenY()) {}
    bool operator==(const Whole&) const = default;
};

// A tick's worth of drawing: a few boxes and lines here and there, now
// and then over the whole picture.
void Scribble(IndexedFrame& f, std::mt19937& dice) {
    const int strokes = 1 + static_cast<int>(dice() % 4);
    for (int i = 0; i < strokes; ++i) {
        const int x = static_cast<int>(dice() % kScreenWidth), y = static_cast<int>(dice() % kScreenHeight);
        f.SetDrawColour(static_cast<int>(dice() % 16));
        f.SetFillColour(static_cast<int>(dice() % 16));
        if (dice() % 2 == 0)
            f.FillBox(x, y, x + 30, y + 30);
        else
            f.DrawLine(x, y, static_cast<int>(dice() % kScreenWidth), static_cast<int>(dice() % kScreenHeight));
        f.MovePen(x, y);
    }
    if (dice() % 40 == 0) f.Clear();
}

// Random drawing saved at every tick, and put back from random depths,
// going on from there: each picture put back is the one saved, whole.
// Among the ticks the picture changes places with another (as the two
// machines of one process do) and comes back, and the ring runs over.
TEST(PictureHistory, APicturePutBackIsTheOneSavedPixelForPixel) {
    for (const size_t room : {1u, 2u, 5u, 11u}) {
        SCOPED_TRACE("room for " + std::to_string(room));
        std::mt19937 dice(static_cast<unsigned>(room));
        IndexedFrame live;
        PictureHistory history(room);
        std::vector<Whole> saved;  // as the history should hold them, oldest first
        int putBack = 0;
        for (int tick = 0; tick < 400; ++tick) {
            Scribble(live, dice);
            if (dice() % 25 == 0) {
                IndexedFrame other;
                other.Swap(live);
                Scribble(live, dice);
                live.Swap(other);
            }
            history.Save(live);
            saved.emplace_back(live);
            if (saved.size() > room) saved.erase(saved.begin());
            ASSERT_EQ(history.Size(), saved.size());
            if (dice() % 3 != 0) continue;
            Scribble(live, dice);
            const size_t forget = dice() % saved.size();
            history.ForgetNewest(forget);
            saved.erase(saved.end() - static_cast<std::ptrdiff_t>(forget), saved.end());
            history.PutBack(live);
            ASSERT_TRUE(Whole(live) == saved.back()) << "tick " << tick << ", " << forget << " forgotten";
            ++putBack;
        }
        EXPECT_GT(putBack, 100);
    }
}

// A picture put back where nothing changed since its save rewrites
// nothing: the window has nothing to paint again.
TEST(PictureHistory, NothingChangedNothingRewritten) {
    IndexedFrame live;
    live.FillBox(10, 10, 50, 50);
    PictureHistory history(3);
    history.Save(live);
    live.MarkSeen();
    const std::vector<uint64_t> counts = live.Versions().rows;
    history.PutBack(live);
    EXPECT_FALSE(live.Changed());
    EXPECT_EQ(live.Versions().rows, counts);
}

}  // namespace
}  // namespace spaceduel
