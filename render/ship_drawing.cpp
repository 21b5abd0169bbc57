#include "render/ship_drawing.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#include "platform/screen.h"
#include "render/polar_point.h"
#include "render/weapon_mount.h"

namespace spaceduel {

namespace {

// Draws one ship, onto a picture or into a list of strokes; the order of
// the strokes is part of the picture, since later strokes cover earlier ones
// where they cross.
template <class Canvas>
class ShipPainter {
public:
    ShipPainter(Canvas& frame, const Ship& s) : ship_(s), screen_(frame) {}

    // With heading 90 and the ship at (100, 100), P(0, 10) is (100, 90), dead ahead. Positive
    // angles lie to the left of the nose, negative ones to the right.
    Pixel P(int angle, double r) const { return PolarPoint(ship_.x, ship_.y, ship_.heading, angle, r); }
    // The point at the same distance on the opposite side of the centre.
    Pixel Opposite(int angle, double r) const { return P(angle, -r); }

    void Colour(int16 c) { screen_.SetDrawColour(c); }
    void Circle(Pixel c, int r) { screen_.DrawCircle(c.x, c.y, r); }
    void Line(Pixel a, Pixel b) { screen_.DrawLine(a.x, a.y, b.x, b.y); }
    template <size_t N>
    void Outline(const Pixel (&points)[N]) {
        screen_.MovePen(points[0].x, points[0].y);
        for (size_t i = 1; i < N; ++i) screen_.DrawPenLine(points[i].x, points[i].y);
    }
    void Mounts(int sideAngle) {
        Colour(ship_.weaponColour);
        const Pixel right = P(-sideAngle, 10);
        const Pixel left = P(sideAngle, 10);
        DrawWeaponMount(screen_, right.x, right.y, ship_.rightWeapon, ship_.heading);
        DrawWeaponMount(screen_, left.x, left.y, ship_.leftWeapon, ship_.heading);
    }

    void StarFighter() {
        const Pixel centre{ship_.x, ship_.y};
        Colour(ship_.secondColour);
        Circle(centre, 4);
        Circle(P(0, 7), 2);
        Line(centre, P(0, 7));
        Colour(ship_.firstColour);
        Outline({P(0, 10), P(-120, 10), P(120, 10), P(0, 10)});
        Mounts(120);
    }

    void SpaceVoyager() {
        Colour(ship_.firstColour);
        Circle({ship_.x, ship_.y}, 10);
        Circle(P(0, 2), 3);
        Line(P(0, 4), P(0, 10));
        Colour(ship_.secondColour);
        Circle(P(100, 7), 1);
        Circle(P(-100, 7), 1);
        Line(P(120, 7), P(-120, 7));
        Line(P(140, 7), P(-140, 7));
        Mounts(90);
    }

    void Battler() {
        Colour(ship_.secondColour);
        const Pixel nose = P(0, 5);
        // The pen stays parked on the nose: both rings are centred on it and the line to the tail
        // starts from it, so a pen move in between would break the shape.
        screen_.MovePen(nose.x, nose.y);
        screen_.DrawCircle(screen_.PenX(), screen_.PenY(), 2);
        Colour(ship_.firstColour);
        screen_.DrawCircle(screen_.PenX(), screen_.PenY(), 5);
        Colour(ship_.secondColour);
        const Pixel tail = Opposite(0, 2);
        screen_.DrawPenLine(tail.x, tail.y);
        Line(P(110, 7), P(-110, 7));
        Colour(ship_.firstColour);
        Line(P(45, 2), P(160, 10));
        Line(P(-45, 2), P(-160, 10));
        Mounts(120);
    }

    void Spider() {
        const Pixel centre{ship_.x, ship_.y};
        Colour(ship_.firstColour);
        Outline({P(90, 10), P(120, 10), P(150, 5), P(-150, 5), P(-120, 10), P(-90, 10), P(-45, 8), P(45, 8),
                 P(90, 10)});
        Circle(P(180, 5), 4);
        Circle(P(180, 6), 2);
        Circle(P(-90, 6), 1);
        Circle(P(90, 6), 1);
        Circle(P(-90, 6), 2);
        Circle(P(90, 6), 2);
        Colour(ship_.secondColour);
        if (ship_.mode == ModeRegenerating) {  // the swollen centre of a regenerating Spider
            Circle(centre, 9);
            Circle(centre, 7);
        } else {
            Circle(centre, 3);
            Circle(centre, 2);
        }
        Mounts(120);
    }

private:
    const Ship& ship_;
    Canvas& screen_;
};

template <class Canvas>
bool PaintShipOn(Canvas& canvas, const Ship& ship) {
    if (ship.mode == ModeCloaked) return false;
    ShipPainter<Canvas> painter(canvas, ship);
    switch (ship.shipClass) {
        case ClassStarFighter: painter.StarFighter(); break;
        case ClassSpaceVoyager: painter.SpaceVoyager(); break;
        case ClassBattler: painter.Battler(); break;
        case ClassSpider: painter.Spider(); break;
        default: return false;
    }
    return true;
}

// Everything a ship's picture is drawn from: two ships that agree on all of
// it look the same, pixel for pixel.
struct ShipLook {
    int16 shipClass, regenerating, firstColour, secondColour, weaponColour, rightWeapon, leftWeapon, x, y, heading;
    bool operator==(const ShipLook&) const = default;
};

ShipLook LookOf(const Ship& s) {
    ShipLook look;
    look.shipClass = s.shipClass;
    look.regenerating = s.mode == ModeRegenerating;
    look.firstColour = s.firstColour;
    look.secondColour = s.secondColour;
    look.weaponColour = s.weaponColour;
    look.rightWeapon = s.rightWeapon;
    look.leftWeapon = s.leftWeapon;
    look.x = s.x;
    look.y = s.y;
    look.heading = s.heading;
    return look;
}

constexpr int kSquare = 2 * kShipReach + 1;

// A ship's strokes as they came out, and the colour and pen they left.
struct KeptPicture {
    ShipLook look{};
    bool hasShape = false;
    Stamp stamp;
    int drawColour = 0;
    bool movesPen = false;
    int penX = 0, penY = 0;
    // Where RedrawShip last laid it over black: the picture, and the counts
    // of the square's rows just after. While they stand, the square still
    // shows it, and a redraw changes no pixel.
    uint64_t laidOn = 0;
    std::array<uint64_t, kSquare> laidRows{};
};

// A duel erases and draws both ships twice for every key, nearly always as
// they stood: the last few pictures are kept, and a ship that looks as one
// of them is laid down from it in one pass over its square.
class KeptPictures {
public:
    KeptPicture& For(const Ship& ship) {
        const ShipLook look = LookOf(ship);
        // The two ships take turns: the last two found are asked first.
        for (int i : recent_)
            if (i < used_ && kept_[static_cast<size_t>(i)].look == look) return Found(i);
        for (int i = 0; i < used_; ++i)
            if (kept_[static_cast<size_t>(i)].look == look) return Found(i);
        const int i = next_;
        next_ = (next_ + 1) % kMost;
        if (used_ < kMost) ++used_;
        KeptPicture& k = Found(i);
        Take(ship, k);
        k.look = look;
        k.laidOn = 0;
        return k;
    }

private:
    KeptPicture& Found(int i) {
        if (recent_[0] != i) {
            recent_[1] = recent_[0];
            recent_[0] = i;
        }
        return kept_[static_cast<size_t>(i)];
    }

    // The strokes go over a square of a colour the ship does not draw in,
    // so every pixel they set stands out from it; the pen starts where no
    // stroke can leave it.
    void Take(const Ship& ship, KeptPicture& k) {
        int background = 0;
        while (background == (ship.firstColour & 15) || background == (ship.secondColour & 15) ||
               background == (ship.weaponColour & 15))
            ++background;
        const int left = ship.x - kShipReach, top = ship.y - kShipReach;
        scratch_.SetFillColour(background);
        scratch_.FillBox(left, top, left + kSquare - 1, top + kSquare - 1);
        scratch_.MovePen(INT_MIN, INT_MIN);
        k.hasShape = PaintShip(scratch_, ship);
        k.stamp = scratch_.TakeStamp(left, top, kSquare, kSquare, background);
        k.drawColour = scratch_.DrawColour();
        k.movesPen = scratch_.PenX() != INT_MIN || scratch_.PenY() != INT_MIN;
        k.penX = scratch_.PenX();
        k.penY = scratch_.PenY();
    }

    static constexpr int kMost = 8;  // two ships, each turning or moving between two keys
    std::array<KeptPicture, kMost> kept_{};
    int used_ = 0;
    int next_ = 0;
    int recent_[2] = {0, 0};
    IndexedFrame scratch_;
};

}  // namespace

bool PaintShip(IndexedFrame& frame, const Ship& ship) { return PaintShipOn(frame, ship); }

bool PaintShip(StrokeList& strokes, const Ship& ship) { return PaintShipOn(strokes, ship); }

namespace {

KeptPictures& Pictures() {
    static KeptPictures pictures;
    return pictures;
}

// What the strokes leave besides their pixels.
void LeaveAsDrawn(IndexedFrame& screen, const KeptPicture& k) {
    screen.SetDrawColour(k.drawColour);
    if (k.movesPen) screen.MovePen(k.penX, k.penY);
}

}  // namespace

void DrawShip(const Ship& ship) {
    if (ship.mode == ModeCloaked) return;
    const KeptPicture& k = Pictures().For(ship);
    if (!k.hasShape) return;
    IndexedFrame& screen = Screen();
    screen.DrawStamp(ship.x - kShipReach, ship.y - kShipReach, k.stamp);
    LeaveAsDrawn(screen, k);
}

void RedrawShip(const Ship& ship) {
    if (ship.mode == ModeCloaked) return;
    KeptPicture& k = Pictures().For(ship);
    IndexedFrame& screen = Screen();
    screen.SetFillColour(0);
    const RowVersions& counts = screen.Versions();
    const int top = ship.y - kShipReach;
    const int first = std::max(top, 0), last = std::min(top + kSquare, kScreenHeight);
    const uint64_t* rows = counts.rows.data() + std::min(first, kScreenHeight);
    const size_t bytes = first < last ? static_cast<size_t>(last - first) * sizeof(uint64_t) : 0;
    if (k.laidOn != counts.picture || std::memcmp(k.laidRows.data(), rows, bytes) != 0) {
        screen.DrawStampOverFill(ship.x - kShipReach, top, k.stamp);
        k.laidOn = counts.picture;
        std::memcpy(k.laidRows.data(), rows, bytes);
    }
    if (k.hasShape) LeaveAsDrawn(screen, k);
}

void EraseShip(const Ship& ship) {
    // Because of this return, a ship about to cloak must be erased while its mode is still the old
    // one, or its picture stays.
    if (ship.mode == ModeCloaked) return;
    IndexedFrame& screen = Screen();
    screen.SetFillColour(0);
    screen.FillBox(ship.x - kShipReach, ship.y - kShipReach, ship.x + kShipReach, ship.y + kShipReach);
}

}  // namespace spaceduel
