/*
 * Checks the stroke font and its text helpers by drawing onto the screen and reading pixels back.
 * The tests pin down the cell geometry, in which each code advances 6 pixels and an ordinary glyph
 * fills a 5 by 5 area, along with the glyphs that leave that area or paint in another colour. The
 * helper tests build on the same geometry to find where centred text starts. Most checks pair a
 * count of expected pixels with a count of zero around them, so stray drawing fails too.
 */
#include <gtest/gtest.h>

#include <string>

#include "game_test.h"
#include "text/stroke_font.h"
#include "text/text_helpers.h"

namespace spaceduel {
namespace {

class StrokeFont : public GameTest {
protected:
    std::vector<uint8_t> Snapshot() const { return Screen().Pixels(); }
};

TEST_F(StrokeFont, TableHasSixtyFourGlyphsAndUpperCaseFolds) {
    int withGlyph = 0;
    // Capitals are skipped because they fold onto the lower-case glyphs and would be counted
    // twice.
    for (int code = 0; code < 256; ++code)
        if (code < 'A' || code > 'Z') withGlyph += FindGlyph(static_cast<uint8_t>(code)) != nullptr;
    EXPECT_EQ(withGlyph, 64);
    EXPECT_EQ(FindGlyph('H'), FindGlyph('h'));
    EXPECT_EQ(FindGlyph('='), nullptr);
    EXPECT_EQ(FindGlyph(' '), nullptr);
    EXPECT_EQ(FindGlyph(141), nullptr);
}

TEST_F(StrokeFont, UpperAndLowerCaseGiveIdenticalPixels) {
    Screen().SetDrawColour(15);
    DrawText(350, 35, "HULL");
    const auto upper = Snapshot();
    Screen().Clear();
    DrawText(350, 35, "hull");
    EXPECT_EQ(upper, Snapshot());
    // Rules out a match between two blank screens. The fourth cell starts at 350 + 3 * 6 = 368, so
    // its last column is 372.
    EXPECT_GT(CountLit(350, 35, 372, 39), 0);
}

TEST_F(StrokeFont, CellsAdvanceSixWithTheGapColumnUntouched) {
    Screen().SetDrawColour(14);
    const std::string text = "MONEY:750";
    DrawText(100, 50, text);
    const int n = static_cast<int>(text.size());
    EXPECT_EQ(CountLit(0, 0, 639, 49), 0);
    EXPECT_EQ(CountLit(0, 55, 639, 479), 0);
    EXPECT_EQ(CountLit(0, 50, 99, 54), 0);
    EXPECT_EQ(CountLit(100 + 6 * n - 1, 50, 639, 54), 0);
    // For k = 1 this is column 105, just right of the first glyph's columns 100 to 104.
    for (int k = 1; k < n; ++k) EXPECT_EQ(CountLit(100 + 6 * k - 1, 50, 100 + 6 * k - 1, 54), 0) << "gap " << k;
}

TEST_F(StrokeFont, GlyphlessCodesDrawNothingButTakeTheirCell) {
    Screen().SetDrawColour(15);
    DrawText(10, 10, " =");
    DrawText(10, 20, "   ");
    DrawText(10, 30, "");
    EXPECT_EQ(CountLit(0, 0, 639, 479), 0);
    DrawText(10, 40, " =1");
    // Two glyphless cells put the "1" above at 10 + 2 * 6 = 22, so this copy must match it column
    // for column.
    DrawText(22, 50, "1");
    for (int dy = 0; dy < 5; ++dy)
        for (int x = 0; x < 40; ++x) EXPECT_EQ(Screen().PixelAt(x, 40 + dy), Screen().PixelAt(x, 50 + dy)) << x;
}

TEST_F(StrokeFont, QuLeavesABlackPixelAtItsCorner) {
    // A coloured background tells a pixel painted black from one never touched.
    Screen().SetFillColour(1);
    Screen().FillBox(0, 0, 20, 20);
    Screen().SetDrawColour(15);
    DrawText(5, 5, "q");
    EXPECT_EQ(Screen().PixelAt(9, 9), 0);   // bottom-right of the cell
    EXPECT_EQ(Screen().PixelAt(8, 8), 15);  // the tail
    EXPECT_EQ(Screen().PixelAt(5, 9), 15);
    EXPECT_EQ(Screen().PixelAt(10, 10), 1);
}

TEST_F(StrokeFont, GaugeMarksPaintInTheFillColourAndCanBeRemoved) {
    const std::string marks = {'\x02', '\x04', ' ', '\x02'};
    Screen().SetDrawColour(12);
    Screen().SetFillColour(15);
    DrawText(415, 280, marks);
    // Three filled blocks: 3 x 3, 8 x 3, 3 x 3, level with the text's middle.
    EXPECT_EQ(CountColour(400, 270, 450, 290, 15), 9 + 24 + 9);
    EXPECT_EQ(CountColour(400, 270, 450, 290, 12), 0);
    EXPECT_EQ(CountLit(400, 270, 450, 280), 0);
    EXPECT_EQ(CountLit(400, 284, 450, 290), 0);
    EXPECT_EQ(Screen().FillColour(), 15);
    // Filled marks are erased by drawing them again with a black fill, and the drawing colour must
    // leave nothing behind.
    Screen().SetFillColour(0);
    DrawText(415, 280, marks);
    EXPECT_EQ(CountLit(0, 0, 639, 479), 0);

    // Outline cells use the drawing colour and survive a black fill.
    DrawText(100, 100, std::string{'\x01', '\x03'});
    // The fill colour is still black here. A 5 by 5 outline has 16 pixels, and a 10 by 5 one has 2
    // * 10 + 2 * 3 = 26.
    EXPECT_EQ(CountColour(100, 100, 104, 104, 12), 16);
    EXPECT_EQ(CountColour(106, 100, 115, 104, 12), 26);
}

TEST_F(StrokeFont, WideCellFollowedByABlankSpansTwelve) {
    Screen().SetDrawColour(4);
    DrawText(0, 0, std::string{'\x03', ' ', '\x03', ' ', '\x03'});
    // Each wide box covers columns 0-9 of its pair, leaving a 2-pixel gap.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(Screen().PixelAt(12 * k, 0), 4);
        EXPECT_EQ(Screen().PixelAt(12 * k + 9, 4), 4);
        // The box runs 4 columns into the blank's cell, so a blank must not clear what lies under
        // it.
        EXPECT_EQ(CountLit(12 * k + 10, 0, 12 * k + 11, 4), 0);
    }
}

TEST_F(StrokeFont, LamedReachesAboveAndFinalKafBelowTheCell) {
    Screen().SetDrawColour(10);
    DrawText(20, 20, std::string{'\x8c'});  // lamed
    EXPECT_EQ(Screen().PixelAt(20, 19), 10);
    DrawText(40, 20, std::string{'\x8a'});  // final kaf
    EXPECT_EQ(Screen().PixelAt(43, 25), 10);
    // Together these two counts allow one row beyond the cell on either side: 19 above and 25
    // below.
    EXPECT_EQ(CountLit(0, 0, 639, 18), 0);
    EXPECT_EQ(CountLit(0, 26, 639, 479), 0);
}

TEST_F(StrokeFont, DrawTextLeavesColoursAndPenAsFound) {
    Screen().SetDrawColour(9);
    Screen().SetFillColour(3);
    Screen().MovePen(77, 88);
    DrawText(0, 0, std::string("Aq") + '\x02' + '\x04');
    EXPECT_EQ(Screen().DrawColour(), 9);
    EXPECT_EQ(Screen().FillColour(), 3);
    EXPECT_EQ(Screen().PenX(), 77);
    EXPECT_EQ(Screen().PenY(), 88);
}

TEST_F(StrokeFont, DigitGlyphsAsDrawn) {
    // 8 is two stacked boxes: every pixel of its outlines, nothing inside.
    Screen().SetDrawColour(15);
    DrawText(0, 0, "8");
    // Three full rows of 5, and two rows with only their side pixels: 19 in all.
    EXPECT_EQ(CountLit(0, 0, 4, 4), 5 * 3 + 2 * 2);
    EXPECT_EQ(Screen().PixelAt(2, 1), 0);
    EXPECT_EQ(Screen().PixelAt(2, 3), 0);
}

// ---- text helpers -----------------------------------------------------------

class TextHelpers : public GameTest {
protected:
    // Leftmost lit column of a text drawn with DrawTextCentred.
    int StartColumn(const std::string& text) {
        // Without clearing, the scan could find a column left by an earlier call. It returns -1 if
        // nothing is lit.
        Screen().Clear();
        Screen().SetDrawColour(15);
        DrawTextCentred(300, 100, text);
        for (int x = 0; x < 640; ++x)
            if (CountLit(x, 99, x, 105) > 0) return x;
        return -1;
    }
};

TEST_F(TextHelpers, CentringShiftsFivePerWholePair) {
    // 'l' lights column 0 of its cell, so the first lit column is where the
    // text starts.
    EXPECT_EQ(StartColumn("l"), 300);
    EXPECT_EQ(StartColumn("ll"), 295);
    // An odd last character adds no shift: 3 / 2 is 1 pair, so 300 - 5 = 295.
    EXPECT_EQ(StartColumn("lll"), 295);
    EXPECT_EQ(StartColumn("llll"), 290);
    Screen().Clear();
    DrawTextCentred(300, 100, "");
    EXPECT_EQ(CountLit(0, 0, 639, 479), 0);
}

TEST_F(TextHelpers, TheLongShopInstructionSpans95To585) {
    const std::string line =
        "Buy with the left/right key. (The number in brackets is the price you need to pay)";
    // The columns below depend on this length: 41 pairs start the text at 300 - 205 = 95, and the
    // last cell at 95 + 81 * 6 = 581.
    ASSERT_EQ(line.size(), 82u);
    Screen().SetDrawColour(15);
    DrawTextCentred(300, 260, line);
    EXPECT_GT(CountLit(95, 260, 99, 264), 0);  // 'B' starts the text at 95
    EXPECT_EQ(CountLit(0, 255, 94, 270), 0);
    EXPECT_GT(CountLit(581, 260, 585, 264), 0);  // ')' in the last cell
    EXPECT_EQ(CountLit(586, 255, 639, 270), 0);
}

TEST(NumberTextTest, ShortestDecimalForm) {
    // -32768 is included because its magnitude does not fit in an int16_t.
    const std::pair<int16_t, const char*> cases[] = {
        {0, "0"}, {-5, "-5"}, {750, "750"}, {32767, "32767"}, {-32768, "-32768"}, {1010, "1010"},
    };
    for (auto [n, want] : cases) EXPECT_EQ(NumberText(n), want);
}

}  // namespace
}  // namespace spaceduel
