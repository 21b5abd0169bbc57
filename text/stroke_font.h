#pragma once
// The game's own stroke font: 5 x 5 cells, 6 pixels apart, drawn with the
// platform's lines, boxes and filled bars in the caller's colours.

#include <cstdint>
#include <string_view>

namespace spaceduel {

inline constexpr int kCellAdvance = 6;
inline constexpr size_t kMaxTextLength = 255;

enum class StrokeKind : uint8_t {
    Line,   // DrawLine in the drawing colour
    Box,    // DrawBox in the drawing colour
    Bar,    // FillBox in the fill colour
    Black,  // one pixel forced to colour 0
};

struct Stroke {
    StrokeKind kind;
    int8_t a, b, c, d;  // cell offsets (column, row) of both ends
};

struct Glyph {
    uint8_t code;
    uint8_t strokeCount;
    Stroke strokes[4];
};

inline constexpr int kGlyphCount = 64;
extern const Glyph GlyphTable[kGlyphCount];

// The glyph drawn for a character code (upper-case letters fold to lower
// case), or nullptr when the code has none and only takes its cell.
const Glyph* FindGlyph(uint8_t code);

// Draws a text whose first cell has its top-left pixel at (x, y). Leaves the
// drawing colour, the fill colour and the pen as they were.
void DrawText(int x, int y, std::string_view text);

}  // namespace spaceduel
