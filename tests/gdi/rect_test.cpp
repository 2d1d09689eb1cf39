// The rectangle rule: right and bottom exclusive, outline on the outermost pixels, one pixel
// less of fill without a pen, reversed corners normalised.
#include <gtest/gtest.h>

#include "platform/gdi/gdi.h"
#include "tests/gdi/pixels.h"

namespace gdi::test {
namespace {

// One parameter row. The four numbers go to Rectangle just as they stand, while the tests compare
// the picture with fixed bounds, so every row has to span the same rectangle or its cases fail.
struct Corners {
    const char* name;
    int l, t, r, b;  // as passed to Rectangle
};

// The same rectangle (5, 6) to (15, 20), in every order of its corners.
const Corners kCorners[] = {
    {"normal", 5, 6, 15, 20},
    {"reversed_x", 15, 6, 5, 20},
    {"reversed_y", 5, 20, 15, 6},
    {"reversed_both", 15, 20, 5, 6},
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name for a failing case
// instead of its raw bytes.
void PrintTo(const Corners& c, std::ostream* os) { *os << c.name; }

class RectangleRule : public testing::TestWithParam<Corners> {
protected:
    // Declared before dc because members are initialised in this order and dc draws on it. Its 24
    // by 28 pixels leave a white margin around the rectangle, where a pixel drawn too far shows
    // up.
    Surface surface{24, 28, kWhite};
    DC dc{surface};
    static bool In(int x, int y, int l, int t, int r, int b) {
        return x >= l && x < r && y >= t && y < b;
    }
};

TEST_P(RectangleRule, OnePixelPenOutlinesTheOutermostPixels) {
    const Corners& c = GetParam();
    dc.SelectPen(Pen::Solid(1, kRed));
    dc.SelectBrush(Brush::Solid(kBlue));
    dc.Rectangle(c.l, c.t, c.r, c.b);
    EXPECT_TRUE(MatchesImage(surface, [](int x, int y) {
        // The inside has to be tested first, since it also lies within the outer box. Across,
        // columns 5 and 14 are red and 6 to 13 blue.
        if (In(x, y, 6, 7, 14, 19)) return kBlue;
        return In(x, y, 5, 6, 15, 20) ? kRed : kWhite;
    }));
}

TEST_P(RectangleRule, NullPenFillsOnePixelLessEachWay) {
    const Corners& c = GetParam();
    dc.SelectPen(Pen::Null());
    dc.SelectBrush(Brush::Solid(kBlue));
    dc.Rectangle(c.l, c.t, c.r, c.b);
    EXPECT_TRUE(MatchesImage(surface, [](int x, int y) {
        // Columns 5 to 13 and rows 6 to 18 are filled, 9 by 13 pixels where the pen and its fill
        // together cover 10 by 14.
        return In(x, y, 5, 6, 14, 19) ? kBlue : kWhite;
    }));
}

TEST_P(RectangleRule, NullBrushLeavesTheInsideAlone) {
    const Corners& c = GetParam();
    dc.SelectPen(Pen::Solid(1, kRed));
    dc.SelectBrush(Brush::Null());
    dc.Rectangle(c.l, c.t, c.r, c.b);
    EXPECT_TRUE(MatchesImage(surface, [](int x, int y) {
        if (In(x, y, 6, 7, 14, 19)) return kWhite;
        return In(x, y, 5, 6, 15, 20) ? kRed : kWhite;
    }));
}

INSTANTIATE_TEST_SUITE_P(Corners, RectangleRule, testing::ValuesIn(kCorners),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Rectangle, WiderPenGrowsInwards) {
    Surface surface(24, 28, kWhite);
    DC dc(surface);
    dc.SelectPen(Pen::Solid(2, kRed));
    dc.SelectBrush(Brush::Solid(kBlue));
    dc.Rectangle(5, 6, 15, 20);
    // The pattern starts at column 3, so its third character is column 5: red on 5 and 6 and again
    // on 13 and 14, nothing outside 5 to 14.
    EXPECT_EQ(RowPattern(surface, 12, kRed, 3, 17), "..##......##..");
    EXPECT_EQ(RowPattern(surface, 12, kBlue, 3, 17), "....######....");
    EXPECT_EQ(ColumnPattern(surface, 10, kRed, 4, 22), "..##..........##..");
}

TEST(Rectangle, DottedPenDottedOutline) {
    Surface surface(24, 24, kWhite);
    DC dc(surface);
    dc.SelectPen(Pen::Dotted(kRed));
    dc.SelectBrush(Brush::Null());
    dc.Rectangle(2, 2, 20, 20);
    // Each edge starts "on" at its own corner.
    EXPECT_EQ(RowPattern(surface, 2, kRed, 0, 22), "..###...###...###..#..");
    // Column 19 is the right edge, as 20 is exclusive. Three pixels on and three off from 2 would
    // leave 17 to 19 off; 19 is on because the next edge starts at that corner.
    EXPECT_EQ(ColumnPattern(surface, 19, kRed, 0, 22), "..###...###...###..#..");
}

TEST(Rectangle, DegenerateDrawsNothing) {
    Surface surface(10, 10, kWhite);
    DC dc(surface);
    dc.SelectPen(Pen::Null());
    dc.SelectBrush(Brush::Solid(kBlue));
    dc.Rectangle(3, 3, 4, 8);  // one column wide: the null pen fill is empty
    // Taking the pixel off leaves 3 to 2, which has to count as empty and not as reversed corners
    // to swap.
    dc.Rectangle(3, 3, 3, 8);
    EXPECT_EQ(CountColor(surface, kBlue), 0);
}

TEST(FillRect, CoversRightAndBottomExclusive) {
    Surface surface(12, 12, kWhite);
    DC dc(surface);
    dc.SelectPen(Pen::Solid(1, kRed));  // FillRect uses no pen
    // Both pairs of corners are reversed. The fill covers columns 2 to 7 and rows 3 to 8, without
    // the pixel that Rectangle gives up under a null pen.
    dc.FillRect(Rect{8, 9, 2, 3}, Brush::Solid(kBlue));
    EXPECT_TRUE(MatchesImage(surface, [](int x, int y) {
        return x >= 2 && x < 8 && y >= 3 && y < 9 ? kBlue : kWhite;
    }));
}

}  // namespace
}  // namespace gdi::test
