/*
 * Draws text as small line figures: each character code picks a glyph, and each glyph is a list of
 * at most four strokes given as offsets from the top-left pixel of its cell. DrawText walks the
 * text, asks FindGlyph for each code, plays the strokes onto the screen and steps one cell to the
 * right. FindGlyph answers from a 256-entry index of pointers into GlyphTable, built once from the
 * table, so a new glyph needs only a table row and a matching kGlyphCount.
 */
#include "text/stroke_font.h"

#include <array>

#include "platform/screen.h"

namespace spaceduel {

namespace {
// The casts are needed because braces refuse to narrow an int parameter to int8_t. The offsets
// must stay signed, since a stroke may leave the 5 x 5 cell: code 140 starts at row -1 and code
// 138 ends at row 5. A line with equal ends, as in '.', stands for a dot.
constexpr Stroke L(int a, int b, int c, int d) {
    return {StrokeKind::Line, int8_t(a), int8_t(b), int8_t(c), int8_t(d)};
}
constexpr Stroke B(int a, int b, int c, int d) {
    return {StrokeKind::Box, int8_t(a), int8_t(b), int8_t(c), int8_t(d)};
}
// The two filled marks have corners one pixel in from those of the boxes they belong to: (1, 1) to
// (3, 3) against (0, 0) to (4, 4).
constexpr Stroke F(int a, int b, int c, int d) {
    return {StrokeKind::Bar, int8_t(a), int8_t(b), int8_t(c), int8_t(d)};
}
// A single pixel, so the second end just repeats the first; DrawText reads only a and b. It must
// come after the strokes it cuts into, as in 'q', where it blacks out the corner that the box and
// the tail have drawn.
constexpr Stroke K(int a, int b) { return {StrokeKind::Black, int8_t(a), int8_t(b), int8_t(a), int8_t(b)}; }
}  // namespace

// Letters are stored once, under their lower-case codes. 128-140 are the
// Hebrew letters alef to lamed at their code-page 862 positions.
const Glyph GlyphTable[kGlyphCount] = {
    {1, 1, {B(0, 0, 4, 4)}},  // gauge cell, narrow, empty
    {2, 1, {F(1, 1, 3, 3)}},  // gauge cell, narrow, filled mark
    {3, 1, {B(0, 0, 9, 4)}},  // gauge cell, wide, empty
    {4, 1, {F(1, 1, 8, 3)}},  // gauge cell, wide, filled mark
    {'!', 2, {L(2, 0, 2, 2), L(2, 4, 2, 4)}},
    {'(', 2, {L(2, 0, 0, 2), L(0, 2, 2, 4)}},
    {')', 2, {L(2, 0, 4, 2), L(4, 2, 2, 4)}},
    {'+', 2, {L(0, 2, 4, 2), L(2, 0, 2, 4)}},
    {',', 1, {L(3, 3, 2, 4)}},
    {'-', 1, {L(0, 2, 4, 2)}},
    {'.', 1, {L(2, 4, 2, 4)}},
    {'/', 1, {L(4, 0, 0, 4)}},
    {'0', 2, {B(0, 0, 4, 4), L(3, 1, 1, 3)}},
    {'1', 2, {L(1, 1, 2, 0), L(2, 1, 2, 4)}},
    {'2', 4, {L(0, 1, 2, 0), L(3, 0, 4, 1), L(4, 1, 0, 4), L(0, 4, 4, 4)}},
    {'3', 4, {L(0, 0, 4, 0), L(4, 0, 4, 4), L(0, 4, 4, 4), L(2, 2, 4, 2)}},
    {'4', 3, {L(0, 2, 3, 0), L(0, 2, 4, 2), L(3, 0, 3, 4)}},
    {'5', 4, {L(4, 0, 0, 0), L(0, 0, 0, 2), L(1, 2, 4, 3), L(4, 4, 0, 4)}},
    {'6', 2, {L(2, 0, 0, 4), B(0, 2, 4, 4)}},
    {'7', 2, {L(0, 0, 4, 0), L(4, 1, 2, 4)}},
    {'8', 2, {B(0, 0, 4, 2), B(0, 2, 4, 4)}},
    {'9', 2, {B(0, 0, 4, 2), L(4, 2, 2, 4)}},
    {':', 2, {L(2, 0, 2, 0), L(2, 4, 2, 4)}},
    {'?', 3, {L(1, 0, 4, 0), L(4, 0, 2, 2), L(2, 4, 2, 4)}},
    {'`', 1, {L(1, 0, 2, 1)}},
    {'a', 3, {B(0, 0, 4, 2), L(0, 2, 0, 4), L(4, 2, 4, 4)}},
    {'b', 2, {B(0, 0, 2, 2), B(0, 2, 4, 4)}},
    {'c', 3, {L(4, 0, 0, 0), L(4, 4, 0, 4), L(0, 1, 0, 3)}},
    {'d', 4, {L(0, 0, 4, 1), L(0, 0, 0, 4), L(0, 4, 4, 3), L(4, 3, 4, 1)}},
    {'e', 4, {L(4, 0, 0, 0), L(0, 1, 0, 3), L(0, 4, 4, 4), L(1, 2, 2, 2)}},
    {'f', 3, {L(4, 0, 0, 0), L(0, 1, 0, 4), L(1, 2, 2, 2)}},
    {'g', 4, {L(4, 0, 0, 0), L(0, 1, 0, 3), L(0, 4, 4, 4), L(4, 3, 3, 2)}},
    {'h', 3, {L(0, 0, 0, 4), L(4, 0, 4, 4), L(0, 2, 4, 2)}},
    {'i', 1, {L(2, 0, 2, 4)}},
    {'j', 4, {L(0, 3, 0, 4), L(1, 4, 3, 4), L(3, 3, 3, 1), L(2, 0, 4, 0)}},
    {'k', 3, {L(0, 0, 0, 4), L(1, 2, 4, 0), L(2, 3, 4, 4)}},
    {'l', 3, {L(0, 0, 0, 4), L(1, 4, 4, 4), L(4, 3, 4, 3)}},
    {'m', 4, {L(0, 4, 0, 1), L(4, 4, 4, 1), L(0, 0, 2, 2), L(3, 1, 4, 0)}},
    {'n', 3, {L(0, 0, 4, 4), L(0, 1, 0, 4), L(4, 3, 4, 0)}},
    {'o', 1, {B(0, 0, 4, 4)}},
    {'p', 2, {B(0, 0, 4, 2), L(0, 3, 0, 4)}},
    {'q', 3, {B(0, 0, 4, 4), L(4, 4, 3, 3), K(4, 4)}},
    {'r', 3, {B(0, 0, 4, 2), L(0, 3, 0, 4), L(2, 3, 4, 4)}},
    {'s', 3, {L(4, 0, 0, 0), L(0, 1, 4, 3), L(4, 4, 0, 4)}},
    {'t', 2, {L(0, 0, 4, 0), L(2, 1, 2, 4)}},
    {'u', 3, {L(0, 0, 0, 4), L(4, 0, 4, 4), L(1, 4, 3, 4)}},
    {'v', 2, {L(0, 0, 2, 4), L(4, 0, 2, 4)}},
    {'w', 4, {L(0, 0, 0, 3), L(4, 0, 4, 3), L(0, 4, 2, 2), L(3, 3, 4, 4)}},
    {'x', 2, {L(0, 0, 4, 4), L(4, 0, 0, 4)}},
    {'y', 3, {L(0, 0, 2, 2), L(4, 0, 3, 1), L(2, 3, 2, 4)}},
    {'z', 3, {L(0, 0, 4, 0), L(4, 1, 0, 3), L(0, 4, 4, 4)}},
    {128, 3, {L(0, 0, 4, 4), L(3, 3, 4, 0), L(1, 1, 0, 4)}},                // alef
    {129, 3, {L(0, 0, 3, 0), L(3, 0, 3, 4), L(0, 4, 4, 4)}},                // bet
    {130, 3, {L(1, 0, 3, 0), L(3, 0, 3, 4), L(3, 2, 0, 4)}},                // gimel
    {131, 2, {L(0, 0, 4, 0), L(3, 0, 3, 4)}},                               // dalet
    {132, 3, {L(0, 0, 4, 0), L(4, 0, 4, 4), L(0, 3, 0, 4)}},                // he
    {133, 2, {L(1, 0, 2, 0), L(2, 0, 2, 4)}},                               // vav
    {134, 3, {L(1, 0, 3, 0), L(2, 0, 3, 3), L(3, 3, 2, 4)}},                // zayin
    {135, 3, {L(0, 0, 3, 0), L(0, 0, 0, 4), L(4, 1, 4, 4)}},                // het
    {136, 4, {L(0, 0, 0, 4), L(0, 4, 3, 4), L(4, 3, 4, 0), L(4, 0, 2, 2)}}, // tet
    {137, 2, {L(1, 0, 2, 0), L(3, 1, 2, 2)}},                               // yod
    {138, 3, {L(1, 0, 4, 0), L(4, 0, 3, 2), L(3, 2, 3, 5)}},                // final kaf
    {139, 3, {L(0, 0, 3, 0), L(4, 1, 4, 3), L(3, 4, 0, 4)}},                // kaf
    {140, 4, {L(0, -1, 0, 0), L(0, 0, 3, 0), L(4, 1, 4, 2), L(4, 2, 2, 4)}}, // lamed
};

namespace {
std::array<const Glyph*, 256> BuildIndex() {
    std::array<const Glyph*, 256> index{};
    // Codes without a row keep the nullptr from the empty braces above. If two rows shared a code,
    // the later one would win.
    for (const Glyph& g : GlyphTable) index[g.code] = &g;
    return index;
}
}  // namespace

const Glyph* FindGlyph(uint8_t code) {
    static const std::array<const Glyph*, 256> index = BuildIndex();
    // Folding comes before the lookup because the table has no upper-case rows: 'A' is 65 and
    // becomes 97, the row of 'a'.
    if (code >= 'A' && code <= 'Z') code = static_cast<uint8_t>(code + 32);
    return index[code];
}

void DrawText(int x, int y, std::string_view text) {
    IndexedFrame& screen = Screen();
    if (text.size() > kMaxTextLength) text = text.substr(0, kMaxTextLength);
    for (char ch : text) {
        // The cast matters where char is signed: code 128 would arrive as -128 and index nothing
        // useful without it.
        if (const Glyph* glyph = FindGlyph(static_cast<uint8_t>(ch))) {
            // Stops at strokeCount because unused entries of strokes are all zero, which reads as
            // a Line from (0, 0) to (0, 0) and not as nothing.
            for (int i = 0; i < glyph->strokeCount; ++i) {
                const Stroke& s = glyph->strokes[i];
                switch (s.kind) {
                    // For '1' at (100, 50), the strokes run from (101, 51) to (102, 50) and from
                    // (102, 51) to (102, 54).
                    case StrokeKind::Line: screen.DrawLine(x + s.a, y + s.b, x + s.c, y + s.d); break;
                    case StrokeKind::Box: screen.DrawBox(x + s.a, y + s.b, x + s.c, y + s.d); break;
                    case StrokeKind::Bar: screen.FillBox(x + s.a, y + s.b, x + s.c, y + s.d); break;
                    case StrokeKind::Black: screen.SetPixel(x + s.a, y + s.b, 0); break;
                }
            }
        }
        // Outside the glyph test, so a space or unknown code still takes its cell: in "A B" at x =
        // 10 the letters start at 10 and 22. The step is the same for the wide gauge cells, whose
        // box reaches column 9 and so runs into the next cell.
        x += kCellAdvance;
    }
}

}  // namespace spaceduel
