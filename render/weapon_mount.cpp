#include "render/weapon_mount.h"

#include "core/game_data.h"
#include "platform/screen.h"
#include "render/polar_point.h"

namespace spaceduel {

namespace {

// The glyph's strokes, onto the picture or into a list of strokes alike.
template <class Canvas>
void StrokeMount(Canvas& screen, int x, int y, int kind, int heading) {
    auto q = [&](int angle, double r) { return PolarPoint(x, y, heading, angle, r); };
    switch (kind) {
        case WeaponLaser: {  // a dot-sized ring with a barrel along the heading
            const Pixel barrel = q(0, 3);
            screen.DrawCircle(x, y, 1);
            screen.DrawLine(x, y, barrel.x, barrel.y);
            break;
        }
        case WeaponLauncher: {  // two small rings, behind and ahead of the mount
            const Pixel back = q(0, -2);
            const Pixel front = q(0, 2);
            screen.DrawCircle(back.x, back.y, 1);
            screen.DrawCircle(front.x, front.y, 1);
            break;
        }
        case WeaponFuton: {  // a ring crossed along and across the heading
            const Pixel a = q(0, 3), b = q(0, -3), c = q(90, 3), d = q(90, -3);
            screen.DrawCircle(x, y, 2);
            screen.DrawLine(a.x, a.y, b.x, b.y);
            screen.DrawLine(c.x, c.y, d.x, d.y);
            break;
        }
        default: break;  // an empty mount shows nothing
    }
}

}  // namespace

void DrawWeaponMount(int x, int y, int kind, int heading) { StrokeMount(Screen(), x, y, kind, heading); }

void DrawWeaponMount(IndexedFrame& frame, int x, int y, int kind, int heading) {
    StrokeMount(frame, x, y, kind, heading);
}

void DrawWeaponMount(StrokeList& strokes, int x, int y, int kind, int heading) {
    StrokeMount(strokes, x, y, kind, heading);
}

}  // namespace spaceduel
