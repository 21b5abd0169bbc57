#include "render/ship_drawing.h"

#include "platform/screen.h"
#include "render/polar_point.h"
#include "render/weapon_mount.h"

namespace spaceduel {

namespace {

// Draws one ship; the order of the strokes is part of the picture, since
// later strokes cover earlier ones where they cross.
class ShipPainter {
public:
    explicit ShipPainter(const Ship& s) : ship_(s), screen_(Screen()) {}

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
        DrawWeaponMount(right.x, right.y, ship_.rightWeapon, ship_.heading);
        DrawWeaponMount(left.x, left.y, ship_.leftWeapon, ship_.heading);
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
    IndexedFrame& screen_;
};

}  // namespace

void DrawShip(const Ship& ship) {
    if (ship.mode == ModeCloaked) return;
    ShipPainter painter(ship);
    switch (ship.shipClass) {
        case ClassStarFighter: painter.StarFighter(); break;
        case ClassSpaceVoyager: painter.SpaceVoyager(); break;
        case ClassBattler: painter.Battler(); break;
        case ClassSpider: painter.Spider(); break;
        default: break;
    }
}

void EraseShip(const Ship& ship) {
    if (ship.mode == ModeCloaked) return;
    IndexedFrame& screen = Screen();
    screen.SetFillColour(0);
    screen.FillBox(ship.x - kShipReach, ship.y - kShipReach, ship.x + kShipReach, ship.y + kShipReach);
}

}  // namespace spaceduel
