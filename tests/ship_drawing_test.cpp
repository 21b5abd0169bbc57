#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <utility>

#include "game_test.h"
#include "render/polar_point.h"
#include "render/ship_drawing.h"
#include "render/stroke_list.h"
#include "render/weapon_mount.h"
#include "screen_compare.h"

namespace spaceduel {
namespace {

using PixelSet = std::set<std::pair<int, int>>;

// The non-black pixels of a square round (cx, cy).
PixelSet LitAround(const IndexedFrame& p, int cx, int cy, int reach) {
    PixelSet lit;
    for (int y = cy - reach; y <= cy + reach; ++y)
        for (int x = cx - reach; x <= cx + reach; ++x)
            if (p.PixelAt(x, y) != 0) lit.insert({x, y});
    return lit;
}

Ship ShipOf(int16 shipClass, int16 x, int16 y, int16 heading, int16 right = WeaponNone, int16 left = WeaponNone) {
    Ship s;
    s.shipClass = shipClass;
    s.firstColour = 4;
    s.secondColour = 10;
    s.weaponColour = 14;
    s.rightWeapon = right;
    s.leftWeapon = left;
    s.x = x;
    s.y = y;
    s.heading = heading;
    return s;
}

TEST(PolarPoint, RoundsHalvesAwayFromZeroAndMirrorsWithNegativeRadius) {
    EXPECT_EQ(PolarPoint(100, 100, 90, 0, 10), (Pixel{100, 90}));
    EXPECT_EQ(PolarPoint(100, 100, 90, -120, 10), (Pixel{109, 105}));  // 100 + 8.66, 100 + 5
    EXPECT_EQ(PolarPoint(100, 100, 0, 0, -2), (Pixel{98, 100}));
    EXPECT_EQ(PolarPoint(100, 100, 350, 15, 10), (Pixel{110, 99}));  // 365 degrees: 9.96, -0.87
    EXPECT_EQ(PolarPoint(0, 0, 180, 0, 2.5), (Pixel{-3, 0}));        // -2.5 goes away from zero
}

// ---- weapon mounts -----------------------------------------------------

class WeaponMountGlyph : public GameTest {};

TEST_F(WeaponMountGlyph, GlyphsAtHeadingsZeroAndNinety) {
    // Each glyph against the strokes it is made of, at the coordinates the
    // mount point (50, 50) gives them, drawn on a screen of our own.
    struct Stroke {
        bool circle;
        int a, b, c, d;  // circle: x, y, r; line: x1, y1, x2, y2
    };
    struct Case {
        int kind;
        int heading;
        std::vector<Stroke> strokes;
    };
    const Case cases[] = {
        {WeaponLaser, 0, {{true, 50, 50, 1, 0}, {false, 50, 50, 53, 50}}},
        {WeaponLaser, 90, {{true, 50, 50, 1, 0}, {false, 50, 50, 50, 47}}},
        {WeaponLauncher, 0, {{true, 48, 50, 1, 0}, {true, 52, 50, 1, 0}}},
        {WeaponLauncher, 90, {{true, 50, 52, 1, 0}, {true, 50, 48, 1, 0}}},
        {WeaponFuton, 0, {{true, 50, 50, 2, 0}, {false, 53, 50, 47, 50}, {false, 50, 47, 50, 53}}},
        {WeaponFuton, 90, {{true, 50, 50, 2, 0}, {false, 50, 47, 50, 53}, {false, 47, 50, 53, 50}}},
        {WeaponNone, 0, {}},
        {7, 90, {}},  // not a weapon kind at all
    };
    for (const Case& c : cases) {
        IndexedFrame& drawn = Screen();
        drawn = IndexedFrame{};
        drawn.SetDrawColour(14);
        drawn.MovePen(3, 4);
        DrawWeaponMount(50, 50, c.kind, c.heading);
        EXPECT_EQ(drawn.DrawColour(), 14);
        EXPECT_EQ(drawn.PenX(), 3);
        EXPECT_EQ(drawn.PenY(), 4);

        IndexedFrame wanted;
        wanted.SetDrawColour(14);
        for (const Stroke& s : c.strokes) {
            if (s.circle)
                wanted.DrawCircle(s.a, s.b, s.c);
            else
                wanted.DrawLine(s.a, s.b, s.c, s.d);
        }
        EXPECT_EQ(LitAround(drawn, 50, 50, 20), LitAround(wanted, 50, 50, 20))
            << "kind " << c.kind << " heading " << c.heading;
        // Every glyph stays within 3 pixels of its mount point.
        EXPECT_EQ(LitAround(drawn, 50, 50, 20), LitAround(drawn, 50, 50, 3));
    }
}

// ---- ship drawing --------------------------------------------------------

class ShipDrawing : public GameTest {};

TEST_F(ShipDrawing, StarFighterAtHeadingNinety) {
    DrawShip(ShipOf(1, 100, 100, 90, WeaponLaser, WeaponNone));
    EXPECT_EQ(Screen().PixelAt(100, 90), 4);    // nose of the outline
    EXPECT_EQ(Screen().PixelAt(91, 105), 4);    // left rear corner, no glyph on it
    EXPECT_EQ(Screen().PixelAt(109, 105), 14);  // right rear corner under the laser's ring
    // The laser's barrel points up from the right mount at (109, 105).
    for (int y = 102; y <= 104; ++y) EXPECT_EQ(Screen().PixelAt(109, y), 14) << y;
    EXPECT_EQ(Screen().PixelAt(91, 102), 0);
    EXPECT_EQ(Screen().PixelAt(100, 96), 10);   // the ring of radius 4 round the centre
    EXPECT_EQ(Screen().PixelAt(100, 100), 10);  // the stalk to the pod starts at the centre
    EXPECT_EQ(Screen().DrawColour(), 14);
}

TEST_F(ShipDrawing, WithoutWeaponsStillEndsInWeaponColour) {
    DrawShip(ShipOf(2, 100, 100, 0));
    EXPECT_EQ(CountColour(0, 0, 639, 479, 14), 0);
    EXPECT_EQ(Screen().DrawColour(), 14);
}

TEST_F(ShipDrawing, UnknownClassDrawsNothingAndKeepsTheColour) {
    Screen().SetDrawColour(3);
    for (int16 c : {0, 5, -1}) DrawShip(ShipOf(c, 100, 100, 0, WeaponLaser, WeaponFuton));
    EXPECT_EQ(CountLit(0, 0, 639, 479), 0);
    EXPECT_EQ(Screen().DrawColour(), 3);
}

TEST_F(ShipDrawing, CloakedShipIsNeitherDrawnNorErased) {
    Screen().SetFillColour(5);
    Screen().FillBox(80, 80, 120, 120);
    Screen().SetFillColour(9);
    Screen().SetDrawColour(6);
    const std::vector<uint8_t> before = Screen().Pixels();
    for (int16 c = 1; c <= 4; ++c) {
        Ship s = ShipOf(c, 100, 100, 45, WeaponFuton, WeaponLaser);
        s.mode = ModeCloaked;
        DrawShip(s);
        EraseShip(s);
    }
    EXPECT_EQ(Screen().Pixels(), before);
    EXPECT_EQ(Screen().FillColour(), 9);
    EXPECT_EQ(Screen().DrawColour(), 6);
}

TEST_F(ShipDrawing, EraseThenDrawGivesThePictureOnBlack) {
    // Every class, many headings and all weapon kinds: the picture lies in
    // the 27 x 27 square, and erasing first leaves exactly that picture there.
    for (int16 c = 1; c <= 4; ++c) {
        for (int16 h = 0; h <= 360; h += 15) {
            const int16 right = static_cast<int16>(h / 15 % 4), left = static_cast<int16>((h / 15 + 1) % 4);
            Ship s = ShipOf(c, 200, 200, h, right, left);
            if (c == 4 && h % 30 == 0) s.mode = ModeRegenerating;  // the largest Spider centre

            const IndexedFrame clean = Picture([&] { DrawShip(s); });
            ASSERT_EQ(LitAround(clean, 200, 200, 13), LitAround(clean, 200, 200, 40)) << c << " @" << h;

            IndexedFrame& busy = Screen();
            busy = IndexedFrame{};
            busy.SetFillColour(5);
            busy.FillBox(150, 150, 250, 250);
            EraseShip(s);
            EXPECT_EQ(busy.FillColour(), 0);
            DrawShip(s);
            for (int y = 187; y <= 213; ++y)
                for (int x = 187; x <= 213; ++x)
                    ASSERT_EQ(busy.PixelAt(x, y), clean.PixelAt(x, y)) << c << " @" << h << " " << x << "," << y;
            // Just outside the square nothing was touched.
            for (int i = 186; i <= 214; ++i) {
                EXPECT_EQ(busy.PixelAt(i, 186), 5);
                EXPECT_EQ(busy.PixelAt(i, 214), 5);
                EXPECT_EQ(busy.PixelAt(186, i), 5);
                EXPECT_EQ(busy.PixelAt(214, i), 5);
            }
        }
    }
}

TEST_F(ShipDrawing, SpiderCentreSwellsWhileRegenerating) {
    // Heading 0: on the row of the centre, right of it, only the centre rings
    // reach; the outline's front edge is 6 pixels ahead.
    Ship s = ShipOf(4, 100, 100, 0);
    DrawShip(s);
    EXPECT_EQ(Screen().PixelAt(103, 100), 10);
    EXPECT_EQ(Screen().PixelAt(102, 100), 10);
    EXPECT_EQ(Screen().PixelAt(109, 100), 0);
    EXPECT_EQ(Screen().PixelAt(91, 100), 4);  // the tail ring of radius 4 round (95, 100)

    s.mode = ModeRegenerating;
    const IndexedFrame swollen = Picture([&] { DrawShip(s); });
    EXPECT_EQ(swollen.PixelAt(103, 100), 0);
    EXPECT_EQ(swollen.PixelAt(107, 100), 10);
    EXPECT_EQ(swollen.PixelAt(109, 100), 10);
    EXPECT_EQ(swollen.PixelAt(91, 100), 10);  // the ring of radius 9 is drawn over the tail ring
}

TEST_F(ShipDrawing, ShipsNearTheEdgeAreClipped) {
    Ship s = ShipOf(3, 5, 475, 180, WeaponFuton, WeaponFuton);
    Screen().SetFillColour(5);
    Screen().FillBox(620, 0, 639, 20);  // the far corner, where a wrapped picture would land
    DrawShip(s);
    EraseShip(s);
    EXPECT_EQ(CountColour(620, 0, 639, 20, 5), 20 * 21);
    EXPECT_EQ(CountLit(0, 462, 18, 479), 0);
}

// Ships drawn from their kept pictures against their strokes drawn one by
// one, over a busy picture: every class and mode, colour 0 among the
// colours, near and across every edge, drawn once and again (the second time
// from the picture kept the first time), and after a change of any one thing
// the picture is drawn from.
TEST_F(ShipDrawing, KeptPicturesAreTheStrokesPixelForPixel) {
    struct Place {
        int16 x, y, heading;
    };
    const Place places[] = {{100, 100, 0}, {5, 240, 33},    {634, 240, 151}, {320, 3, 270}, {320, 476, 90},
                            {0, 0, 225},   {639, 479, 300}, {-5, 100, 10},   {613, 60, 45}, {626, 400, 359}};
    auto busy = [] {
        IndexedFrame f;
        for (int x = 0; x < kScreenWidth; x += 5) {
            f.SetFillColour(x % 15 + 1);
            f.FillBox(x, 0, x + 1, kScreenHeight - 1);
        }
        f.MovePen(17, 19);
        f.SetDrawColour(6);
        f.MarkSeen();
        return f;
    };
    int n = 0;
    for (int16 c = 0; c <= 5; ++c)
        for (const Place& at : places) {
            Ship s = ShipOf(c, at.x, at.y, at.heading, static_cast<int16>(n % 4), static_cast<int16>((n + 1) % 4));
            s.firstColour = static_cast<int16>(n % 16);
            s.secondColour = static_cast<int16>((n + 5) % 16);
            s.weaponColour = static_cast<int16>((n + 11) % 16);
            s.mode = n % 3 == 0 ? ModeRegenerating : ModeNormal;
            ++n;
            Ship changed[] = {s, s, s, s, s};
            changed[1].heading = static_cast<int16>(s.heading + 1);
            changed[2].x = static_cast<int16>(s.x + 1);
            changed[3].weaponColour = static_cast<int16>((s.weaponColour + 1) % 16);
            changed[4].mode = s.mode == ModeRegenerating ? ModeNormal : ModeRegenerating;
            for (const Ship& ship : changed)
                for (int time = 0; time < 2; ++time) {
                    const auto what = ::testing::Message() << "class " << c << " at " << ship.x << "," << ship.y << " @"
                                                           << ship.heading << " time " << time;
                    IndexedFrame wanted = busy();
                    PaintShip(wanted, ship);
                    Screen() = busy();
                    const std::vector<uint8_t> was = Screen().Pixels();
                    const std::vector<uint64_t> before = Screen().Versions().rows;
                    DrawShip(ship);
                    ASSERT_EQ(Screen().Pixels(), wanted.Pixels()) << what;
                    EXPECT_EQ(Screen().DrawColour(), wanted.DrawColour()) << what;
                    EXPECT_EQ(Screen().PenX(), wanted.PenX()) << what;
                    EXPECT_EQ(Screen().PenY(), wanted.PenY()) << what;
                    for (size_t y = 0; y < kScreenHeight; ++y) {
                        const auto row = static_cast<std::ptrdiff_t>(y * kScreenWidth);
                        const bool moved = !std::equal(was.begin() + row, was.begin() + row + kScreenWidth,
                                                       wanted.Pixels().begin() + row);
                        EXPECT_EQ(Screen().Versions().rows[y] != before[y], moved) << what << " row " << y;
                    }
                }
        }
}

// A redraw is an erase and a draw, however the picture changed since the
// last one: between redraws of one look, a stroke across the square, a
// pixel elsewhere on its rows, the other ship nearby, a picture put in the
// screen's place. The rows count as changed exactly where the pixels end up
// different, so a redraw of a ship as it stood changes nothing.
TEST_F(ShipDrawing, RedrawIsAnEraseAndADrawAndCountsOnlyWhatEndsDifferent) {
    const Ship one = ShipOf(3, 200, 100, 30, WeaponFuton, WeaponLaser);
    const Ship two = [] {
        Ship s = ShipOf(4, 215, 110, 200, WeaponLauncher, WeaponFuton);
        s.mode = ModeRegenerating;
        return s;
    }();
    const Ship voyager = ShipOf(2, 400, 300, 75, WeaponLaser, WeaponFuton);
    const Ship edge = ShipOf(1, 3, 470, 120, WeaponLaser, WeaponLaser);
    IndexedFrame other;
    other.SetPixel(200, 100, 5);
    const std::function<void(IndexedFrame&)> meanwhile[] = {
        [](IndexedFrame&) {},
        [](IndexedFrame& f) { f.SetDrawColour(12), f.DrawLine(180, 90, 220, 112); },
        [](IndexedFrame& f) { f.SetPixel(500, 95, 7); },
        [](IndexedFrame& f) { f.SetPixel(200, 100, 0); },
        [&](IndexedFrame& f) { f = other; },
        [](IndexedFrame& f) { f.SetFillColour(2), f.FillBox(0, 465, 10, 479); },
    };
    for (const auto& change : meanwhile)
        for (int round = 0; round < 3; ++round)
            for (const Ship* s : {&one, &two, &edge, &voyager}) {
                IndexedFrame wanted = Screen();
                if (round == 1) change(wanted);
                wanted.SetFillColour(0);
                wanted.FillBox(s->x - kShipReach, s->y - kShipReach, s->x + kShipReach, s->y + kShipReach);
                wanted.MovePen(1, 2);
                PaintShip(wanted, *s);

                if (round == 1) change(Screen());
                const std::vector<uint8_t> was = Screen().Pixels();
                const std::vector<uint64_t> before = Screen().Versions().rows;
                Screen().MovePen(1, 2);
                RedrawShip(*s);
                ASSERT_EQ(Screen().Pixels(), wanted.Pixels()) << "ship " << s->shipClass << " round " << round;
                EXPECT_EQ(Screen().FillColour(), 0);
                EXPECT_EQ(Screen().DrawColour(), wanted.DrawColour());
                EXPECT_EQ(Screen().PenX(), wanted.PenX());
                EXPECT_EQ(Screen().PenY(), wanted.PenY());
                for (size_t y = 0; y < kScreenHeight; ++y) {
                    const auto row = static_cast<std::ptrdiff_t>(y * kScreenWidth);
                    const bool moved =
                        !std::equal(was.begin() + row, was.begin() + row + kScreenWidth, wanted.Pixels().begin() + row);
                    EXPECT_EQ(Screen().Versions().rows[y] != before[y], moved)
                        << "ship " << s->shipClass << " round " << round << " row " << y;
                }
            }
}

// A small fingerprint of the 27 x 27 square (FNV-1a over its palette
// indices), to notice any change of a picture.
uint32_t SquareHash(const IndexedFrame& p, int cx, int cy) {
    uint32_t h = 2166136261u;
    for (int y = cy - 13; y <= cy + 13; ++y)
        for (int x = cx - 13; x <= cx + 13; ++x) h = (h ^ p.PixelAt(x, y)) * 16777619u;
    return h;
}

TEST_F(ShipDrawing, PicturesStayAsTheyWereJudged) {
    // Pinned from pictures looked at by eye, enlarged: each class at three
    // headings with a laser on the right and a futon on the left. Any change
    // to a shape shows here; look at the picture again before re-pinning.
    struct Case {
        int16 shipClass;
        int16 heading;
        uint32_t hash;
    };
    const Case cases[] = {
        {1, 0, 618792243u},    {1, 90, 3446642131u}, {1, 225, 3568988009u}, {2, 0, 2629065899u},
        {2, 90, 1705535731u},  {2, 225, 852963835u}, {3, 0, 2248477737u},   {3, 90, 2472842185u},
        {3, 225, 3964565679u}, {4, 0, 3374104251u},  {4, 90, 3472263547u},  {4, 225, 3327120879u},
    };
    for (const Case& c : cases) {
        const Ship s = ShipOf(c.shipClass, 100, 100, c.heading, WeaponLaser, WeaponFuton);
        const IndexedFrame p = Picture([&] { DrawShip(s); });
        EXPECT_EQ(SquareHash(p, 100, 100), c.hash) << c.shipClass << " @" << c.heading;
    }
}

// The strokes a ship is kept as, drawn again one by one, are its picture:
// every class, every mount, regenerating or not, clipped at the edges. Each
// stroke is in the colour in force when it was drawn, and the pen ends where
// the picture's does.
TEST_F(ShipDrawing, KeptStrokesDrawTheShipPixelForPixel) {
    int n = 0;
    for (int16 c = 1; c <= 4; ++c)
        for (const int16 heading : {0, 37, 90, 211})
            for (const int16 x : {320, 4}) {
                Ship s = ShipOf(c, x, 240, heading, static_cast<int16>(n % 4), static_cast<int16>((n + 1) % 4));
                s.mode = n % 2 == 0 ? ModeRegenerating : ModeNormal;
                ++n;
                IndexedFrame wanted;
                ASSERT_TRUE(PaintShip(wanted, s));
                StrokeList strokes;
                ASSERT_TRUE(PaintShip(strokes, s));
                IndexedFrame redrawn;
                for (const DrawnStroke& k : strokes.Strokes()) {
                    redrawn.SetDrawColour(k.colour);
                    if (k.shape == DrawnShape::Ring)
                        redrawn.DrawCircle(k.from.x, k.from.y, k.radius);
                    else
                        redrawn.DrawLine(k.from.x, k.from.y, k.to.x, k.to.y);
                }
                EXPECT_EQ(redrawn.Pixels(), wanted.Pixels()) << "class " << c << " @" << heading << " x " << x;
                if (c == 3) {  // the Battler draws from where its pen stands
                    EXPECT_EQ(strokes.PenX(), wanted.PenX());
                    EXPECT_EQ(strokes.PenY(), wanted.PenY());
                }
            }
    Ship cloaked = ShipOf(1, 320, 240, 0);
    cloaked.mode = ModeCloaked;
    StrokeList none;
    EXPECT_FALSE(PaintShip(none, cloaked));
    EXPECT_FALSE(PaintShip(none, ShipOf(9, 320, 240, 0)));
    EXPECT_TRUE(none.Strokes().empty());
}

}  // namespace
}  // namespace spaceduel
