// Lines: the end point left out, Bresenham in every direction, the 2-pixel pen's columns, the
// dotted pattern, and clipping that keeps huge coordinates exact and safe.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "platform/gdi/gdi.h"
#include "tests/gdi/pixels.h"

namespace gdi::test {
namespace {

// Draws lines with a device context onto small white surfaces and compares the pixels with a rule
// worked out separately in each test. Table-driven cases go through MoveTo and LineTo and hand
// MatchesImage a lambda giving the expected colour at (x, y), while the dotted pens are checked as
// text patterns. The later tests use coordinates near the limits of int and clip rectangles, and
// ask that the visible part match what an unclipped or shorter line paints. Each test builds its
// own surface and context, so no drawing carries over between them.
struct StraightLine {
    const char* name;
    Point from, to;
    Point step;
    // Steps along the line without its end point: (2,5) to (10,5) paints x = 2 to 9, which is 8,
    // and (2,2) to (9,9) paints 7.
    int pixels;
};

const StraightLine kStraight[] = {
    {"right", {2, 5}, {10, 5}, {1, 0}, 8},
    {"left", {10, 5}, {2, 5}, {-1, 0}, 8},
    {"down", {5, 2}, {5, 10}, {0, 1}, 8},
    {"up", {5, 10}, {5, 2}, {0, -1}, 8},
    {"down_right", {2, 2}, {9, 9}, {1, 1}, 7},
    {"up_left", {9, 9}, {2, 2}, {-1, -1}, 7},
    {"up_right", {2, 9}, {9, 2}, {1, -1}, 7},
    {"down_left", {9, 2}, {2, 9}, {-1, 1}, 7},
};

// GoogleTest finds this by argument-dependent lookup, so a failing case is reported by its name
// and not as raw bytes.
void PrintTo(const StraightLine& c, std::ostream* os) { *os << c.name; }

class LineToDirections : public testing::TestWithParam<StraightLine> {};

TEST_P(LineToDirections, DrawsUpToButNotTheEndPoint) {
    const StraightLine& c = GetParam();
    Surface surface(12, 12, kWhite);
    DC dc(surface);
    dc.SelectPen(Pen::Solid(1, kRed));
    dc.MoveTo(c.from.x, c.from.y);
    dc.LineTo(c.to.x, c.to.y);
    // The position moves to the end point even though that pixel stays unpainted, so a following
    // LineTo starts by painting it.
    EXPECT_EQ(dc.CurrentPosition(), c.to);
    EXPECT_TRUE(MatchesImage(surface, [&](int x, int y) {
        for (int i = 0; i < c.pixels; ++i) {
            // Walks the expected pixels from the start; a gap, a stray pixel or a painted end
            // point all show up as a mismatch.
            if (x == c.from.x + i * c.step.x && y == c.from.y + i * c.step.y) return kRed;
        }
        return kWhite;
    }));
}

// The row names become part of the test names, so they must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Directions, LineToDirections, testing::ValuesIn(kStraight),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(LineTo, ShallowAndSteepLinesTakeTheNearestPixel) {
    // Ideal rows of (0,0)-(10,4) at x = 0..9 are 0, 0.4, 0.8, ... 3.6.
    const int nearest[] = {0, 0, 1, 1, 2, 2, 2, 3, 3, 4};
    Surface surface(12, 12, kWhite);
    DC dc(surface);
    dc.SelectPen(Pen::Solid(1, kRed));
    dc.MoveTo(0, 0);
    dc.LineTo(10, 4);
    dc.SelectPen(Pen::Solid(1, kBlue));
    dc.MoveTo(0, 0);
    dc.LineTo(4, 10);  // the same line with the axes swapped (shares its first pixel)
    EXPECT_TRUE(MatchesImage(surface, [&](int x, int y) {
        // Blue is drawn second and so owns (0,0), the one pixel the two lines have in common.
        if (x < 10 && y == nearest[x]) return x == 0 ? kBlue : kRed;
        if (y < 10 && x == nearest[y]) return kBlue;
        return kWhite;
    }));
}

TEST(LineTo, NullPenOnlyMoves) {
    Surface surface(8, 8, kWhite);
    DC dc(surface);
    dc.SelectPen(Pen::Null());
    dc.MoveTo(1, 1);
    dc.LineTo(6, 6);
    EXPECT_EQ(dc.CurrentPosition(), (Point{6, 6}));
    // All 64 pixels of the 8 by 8 surface are still white, yet the position has moved.
    EXPECT_EQ(CountColor(surface, kWhite), 64);
}

TEST(TwoPixelPen, CoversThePixelAndTheOneBeforeAcrossTheLine) {
    Surface surface(12, 12, kWhite);
    DC dc(surface);
    dc.SelectPen(Pen::Solid(2, kRed));
    dc.MoveTo(6, 1);
    dc.LineTo(6, 5);  // vertical: columns 5 and 6
    dc.MoveTo(1, 9);
    dc.LineTo(5, 9);  // horizontal: rows 8 and 9
    EXPECT_TRUE(MatchesImage(surface, [](int x, int y) {
        // An even width has no middle, so the extra pixel goes to the smaller coordinate: x = 6
        // gives columns 5 and 6. The length is unchanged, with y = 5 still left out.
        const bool vertical = (x == 5 || x == 6) && y >= 1 && y < 5;
        const bool horizontal = (y == 8 || y == 9) && x >= 1 && x < 5;
        return vertical || horizontal ? kRed : kWhite;
    }));
}

TEST(DottedPen, RunsStartOnAtTheFirstPixel) {
    static_assert(kDotOn == 3 && kDotOff == 3, "the patterns below spell out 3 on, 3 off");
    Surface surface(24, 24, kWhite);
    DC dc(surface);
    dc.SelectPen(Pen::Dotted(kRed));
    dc.MoveTo(0, 5);
    dc.LineTo(20, 5);
    dc.MoveTo(22, 20);
    dc.LineTo(22, 0);  // upwards from row 20
    EXPECT_EQ(RowPattern(surface, 5, kRed, 0, 22), "###...###...###...##..");
    // The pattern is counted from the start of the line, not from the top: rows 20, 19, 18 are on,
    // 17 to 15 off, and the last run is cut to rows 2 and 1 because row 0 is the end point.
    EXPECT_EQ(ColumnPattern(surface, 22, kRed, 0, 21), ".##...###...###...###");
}

TEST(DottedPen, ClippedLineKeepsItsPhase) {
    Surface surface(24, 8, kWhite);
    DC dc(surface);
    dc.SetClipRect(Rect{4, 0, 24, 8});
    dc.SelectPen(Pen::Dotted(kRed));
    dc.MoveTo(0, 5);
    dc.LineTo(20, 5);
    // The first run, x = 0 to 2, is hidden by the clip, and x = 4 and 5 fall in the gap. Were the
    // pattern restarted at the clip edge, x = 4 to 6 would be painted instead.
    EXPECT_EQ(RowPattern(surface, 5, kRed, 0, 21), "......###...###...##.");
}

TEST(Polyline, JoinsSegmentsAndLeavesTheCurrentPosition) {
    Surface surface(12, 12, kWhite);
    DC dc(surface);
    dc.SelectPen(Pen::Solid(1, kRed));
    dc.MoveTo(0, 11);
    dc.Polyline({{2, 2}, {8, 2}, {8, 8}});
    // Unlike LineTo, Polyline neither starts from the current position nor changes it.
    EXPECT_EQ(dc.CurrentPosition(), (Point{0, 11}));
    EXPECT_TRUE(MatchesImage(surface, [](int x, int y) {
        const bool top = y == 2 && x >= 2 && x < 8;
        // The corner (8,2) is left out by the first segment and painted as the first pixel of the
        // second; (8,8) ends the last segment and stays white.
        const bool side = x == 8 && y >= 2 && y < 8;
        return top || side ? kRed : kWhite;
    }));
}

// ---- Clipping -------------------------------------------------------------------------------

struct HugeLine {
    const char* name;
    Point from, to;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    bool (*on)(int x, int y);
};

// The int-range rows span 2^32 - 1 and the diagonal 4,000,000,000, both too large for a 32-bit
// difference. The last row crosses the surface's rows at x near -500, so it has to be rejected by
// its columns.
const HugeLine kHuge[] = {
    {"horizontal_int_range", {INT_MIN, 5}, {INT_MAX, 5}, [](int, int y) { return y == 5; }},
    {"vertical_int_range", {7, INT_MAX}, {7, INT_MIN}, [](int x, int) { return x == 7; }},
    {"diagonal", {-2000000000, -2000000000}, {2000000000, 2000000000},
     [](int x, int y) { return x == y; }},
    {"corner_to_corner", {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX},
     [](int x, int y) { return x == y; }},
    {"outside_above", {INT_MIN, -3}, {INT_MAX, -3}, [](int, int) { return false; }},
    {"outside_left_steep", {-1, INT_MIN}, {-1000, INT_MAX}, [](int, int) { return false; }},
};

void PrintTo(const HugeLine& c, std::ostream* os) { *os << c.name; }

class HugeCoordinates : public testing::TestWithParam<HugeLine> {};

TEST_P(HugeCoordinates, DrawOnlyTheVisiblePart) {
    const HugeLine& c = GetParam();
    Surface surface(16, 16, kWhite);
    DC dc(surface);
    dc.SelectPen(Pen::Solid(1, kRed));
    dc.MoveTo(c.from.x, c.from.y);
    dc.LineTo(c.to.x, c.to.y);
    EXPECT_TRUE(MatchesImage(surface, [&](int x, int y) { return c.on(x, y) ? kRed : kWhite; }));
}

INSTANTIATE_TEST_SUITE_P(Lines, HugeCoordinates, testing::ValuesIn(kHuge),
                         [](const auto& row) { return std::string(row.param.name); });

// Clipping must pick the very pixels the whole line would have: slope 1/2 from far outside
// against the same slope from near the surface, both ending off the surface.
TEST(HugeCoordinates, ClippedLineMatchesTheShortOne) {
    struct Pair {
        Point hugeFrom, hugeTo, shortFrom, shortTo;
    };
    // Each short line lies on its huge partner: in the first pair y is 10 at x = 0 and the slope
    // is 1/2 in both. At odd x the ideal row falls halfway between two pixels, so the direction is
    // matched too. The second short line runs on to (-2,9), because ending at (0,10) would leave
    // out column 0.
    const Pair pairs[] = {
        {{-2000000000, -999999990}, {2000000000, 1000000010}, {0, 10}, {40, 30}},
        {{2000000000, 1000000010}, {-2000000000, -999999990}, {40, 30}, {-2, 9}},
        {{-999999990, -2000000000}, {1000000010, 2000000000}, {10, 0}, {30, 40}},
    };
    for (const Pair& p : pairs) {
        Surface clipped(32, 32, kWhite), direct(32, 32, kWhite);
        DC a(clipped), b(direct);
        a.SelectPen(Pen::Solid(2, kRed));
        b.SelectPen(Pen::Solid(2, kRed));
        a.MoveTo(p.hugeFrom.x, p.hugeFrom.y);
        a.LineTo(p.hugeTo.x, p.hugeTo.y);
        b.MoveTo(p.shortFrom.x, p.shortFrom.y);
        b.LineTo(p.shortTo.x, p.shortTo.y);
        // Guards against comparing two blank surfaces; 32 steps with a 2-pixel pen give well over
        // 32 red pixels.
        EXPECT_GT(CountColor(direct, kRed), 32);
        EXPECT_TRUE(MatchesImage(clipped, [&](int x, int y) { return direct.Pixel(x, y); }))
            << "from (" << p.hugeFrom.x << ',' << p.hugeFrom.y << ')';
    }
}

TEST(Clip, LinesStayInsideTheClipRect) {
    Surface surface(16, 16, kWhite);
    DC dc(surface);
    dc.SetClipRect(Rect{4, 4, 12, 12});
    dc.SelectPen(Pen::Solid(3, kRed));
    // The lines enter and leave through the sides, and some cross the top or bottom edge, with a
    // pen wide enough to spill over it.
    for (int y = -2; y < 20; y += 3) {
        dc.MoveTo(-5, y);
        dc.LineTo(30, y + 7);
    }
    const Rect ink = InkBounds(surface, kWhite);
    // Needed first, since empty bounds would tell nothing about clipping.
    EXPECT_FALSE(ink.IsEmpty());
    // A rectangle equals its intersection with the clip only if it lies wholly inside it.
    EXPECT_EQ(ink.Intersect(Rect{4, 4, 12, 12}), ink);
}

}  // namespace
}  // namespace gdi::test
