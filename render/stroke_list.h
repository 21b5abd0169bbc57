#pragma once
// A drawing kept as the strokes it is made of instead of the pixels they
// set: lines and rings in palette colours, in the order they were drawn, so
// a picture of any size can be made of them (the scalable icon).

#include <vector>

#include "render/polar_point.h"

namespace spaceduel {

enum class DrawnShape { Line, Ring };

struct DrawnStroke {
    DrawnShape shape = DrawnShape::Line;
    int colour = 0;
    Pixel from{0, 0};  // a line's ends; a ring's centre is `from`
    Pixel to{0, 0};
    int radius = 0;
    bool operator==(const DrawnStroke&) const = default;
};

// Takes the drawing calls of the game's picture that ships are drawn with,
// with the same colour and pen, and keeps each stroke.
class StrokeList {
public:
    void SetDrawColour(int c) { colour_ = c & 15; }
    void DrawLine(int x1, int y1, int x2, int y2);
    void MovePen(int x, int y);
    void DrawPenLine(int x, int y);
    void DrawCircle(int x, int y, int r);
    int PenX() const { return penX_; }
    int PenY() const { return penY_; }
    const std::vector<DrawnStroke>& Strokes() const { return strokes_; }

private:
    std::vector<DrawnStroke> strokes_;
    int colour_ = 15;
    int penX_ = 0;
    int penY_ = 0;
};

}  // namespace spaceduel
