#include "render/stroke_list.h"

namespace spaceduel {

void StrokeList::DrawLine(int x1, int y1, int x2, int y2) {
    strokes_.push_back({DrawnShape::Line, colour_, {x1, y1}, {x2, y2}, 0});
}

void StrokeList::MovePen(int x, int y) {
    penX_ = x;
    penY_ = y;
}

void StrokeList::DrawPenLine(int x, int y) {
    DrawLine(penX_, penY_, x, y);
    MovePen(x, y);
}

// As on the picture, a ring of negative radius is nothing.
void StrokeList::DrawCircle(int x, int y, int r) {
    if (r < 0) return;
    strokes_.push_back({DrawnShape::Ring, colour_, {x, y}, {x, y}, r});
}

}  // namespace spaceduel
