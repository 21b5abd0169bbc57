#pragma once
// A headless platform that also remembers the calls whose effect does not
// last: backdrop flashes, and lines and erase boxes with their colours.

#include <vector>

#include "platform/headless_platform.h"

namespace spaceduel {

struct LineCall {
    int colour, x1, y1, x2, y2;
    bool operator==(const LineCall&) const = default;
};

class RecordingPlatform : public HeadlessPlatform {
public:
    void SetBackdropColour(int c) override {
        backdrops.push_back(c);
        HeadlessPlatform::SetBackdropColour(c);
    }
    void DrawLine(int x1, int y1, int x2, int y2) override {
        lines.push_back({DrawColour(), x1, y1, x2, y2});
        HeadlessPlatform::DrawLine(x1, y1, x2, y2);
    }
    void FillBox(int x1, int y1, int x2, int y2) override {
        // A ship's erase box is the only black 27 x 27 fill.
        if (FillColour() == 0 && x2 - x1 == 26 && y2 - y1 == 26) ++eraseBoxes;
        HeadlessPlatform::FillBox(x1, y1, x2, y2);
    }

    std::vector<int> backdrops;
    std::vector<LineCall> lines;
    int eraseBoxes = 0;
};

}  // namespace spaceduel
