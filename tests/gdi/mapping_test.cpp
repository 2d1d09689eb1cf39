// Mapping modes and the real-to-integer helper: the printed page's isotropic mapping, what
// scales with it (coordinates, pens, dots, fonts) and what must stay safe.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/gdi/gdi.h"
#include "platform/os/numeric.h"
#include "tests/gdi/pixels.h"
#include "tests/support/param_name.h"

namespace gdi::test {
namespace {

// ---- TruncToInt -----------------------------------------------------------------------------

struct Conversion {
    double value;
    // The fraction is dropped toward zero, values outside int stop at the nearer limit, and NaN
    // gives 0.
    int expected;
};

void PrintTo(const Conversion& c, std::ostream* os) { *os << c.value << " -> " << c.expected; }

class TruncToIntCases : public testing::TestWithParam<Conversion> {};

TEST_P(TruncToIntCases, TruncatesTowardZeroAndSaturates) {
    EXPECT_EQ(num::TruncToInt(GetParam().value), GetParam().expected) << GetParam().value;
}

constexpr double kInf = std::numeric_limits<double>::infinity();

// 0.53 * 600 gives 318 in double, but the float product lands just below 318 and truncates to 317,
// so the precision of the caller's arithmetic shows in the result. The values around 2147483647
// and -2147483648 probe both edges, where a plain cast of an out-of-range double is undefined.
INSTANTIATE_TEST_SUITE_P(
    Values, TruncToIntCases,
    testing::Values(Conversion{1.9, 1}, Conversion{-1.9, -1}, Conversion{0.53 * 600, 318},
                    Conversion{0.53f * 600.0f, 317},
                    Conversion{std::nan(""), 0}, Conversion{kInf, INT_MAX},
                    Conversion{-kInf, INT_MIN}, Conversion{3e9, INT_MAX},
                    Conversion{-3e9, INT_MIN}, Conversion{2147483647.0, INT_MAX},
                    Conversion{2147483646.75, 2147483646}, Conversion{-2147483648.0, INT_MIN},
                    Conversion{-2147483648.75, INT_MIN}, Conversion{-2147483647.5, -2147483647}),
                         [](const auto& row) { return testsupport::Name(row.param.value, row.param.expected); });

TEST(TruncToInt64, SaturatesAtItsOwnRange) {
    EXPECT_EQ(num::TruncToInt64(1e19), INT64_MAX);
    EXPECT_EQ(num::TruncToInt64(-1e19), INT64_MIN);
    EXPECT_EQ(num::TruncToInt64(std::nan("")), 0);
    // Beyond the range of int but well inside int64_t, so it must be truncated and not saturated.
    EXPECT_EQ(num::TruncToInt64(-4e9 - 0.5), int64_t{-4000000000});
    static_assert(num::TruncToInt(-2.5) == -2, "usable in constant expressions");
}

TEST(SaturateToInt32, KeepsWhatFitsAndStopsAtTheEdges) {
    const struct {
        int64_t value;
        // One past either edge must stop at the edge and not wrap round to the opposite sign.
        int32_t expected;
    } cases[] = {{0, 0}, {-5, -5}, {INT32_MAX, INT32_MAX}, {int64_t{INT32_MAX} + 1, INT32_MAX},
                 {INT32_MIN, INT32_MIN}, {int64_t{INT32_MIN} - 1, INT32_MIN},
                 {INT64_MAX, INT32_MAX}, {INT64_MIN, INT32_MIN}};
    for (const auto& c : cases) EXPECT_EQ(num::SaturateToInt32(c.value), c.expected) << c.value;
}

// ---- The printed page -----------------------------------------------------------------------

// The page set-up of the print job: 91 % of the printable area, origin at 1/16 and 1/12.
void MapPrintPage(DC& dc, int w, int h) {
    // The truncated results matter to the tests below: 2480 by 3508 gives origin (155, 292) and
    // extents 2256 by 3192. Isotropic mode then uses the smaller of the two ratios for both axes,
    // here 2256/607 (about 3.72) and not 3192/683 (about 4.67).
    dc.SetMapMode(MapMode::Isotropic);
    dc.SetViewportOrg(num::TruncToInt(w / 16.0), num::TruncToInt(h / 12.0));
    dc.SetViewportExt(num::TruncToInt(0.91 * w), num::TruncToInt(0.91 * h));
    dc.SetWindowExt(607, 683);
}

TEST(Isotropic, PortraitPageIsScaledByItsWidth) {
    Surface page(2480, 3508, kWhite);  // A4 at 300 dpi
    DC dc(page);
    MapPrintPage(dc, page.Width(), page.Height());
    EXPECT_EQ(dc.LPtoDP({0, 0}), (Point{155, 292}));
    // 607 units take the whole 2256 pixels across; 683 down get the same scale.
    EXPECT_EQ(dc.LPtoDP({607, 683}), (Point{155 + 2256, 292 + 683 * 2256 / 607}));
    // Equal logical distances must give equal pixel distances on both axes, which is what
    // isotropic means here.
    EXPECT_EQ(dc.LPtoDP({100, 0}).x - 155, dc.LPtoDP({0, 100}).y - 292);
    EXPECT_EQ(dc.ScaleLength(607), 2256);
}

TEST(Isotropic, LandscapePageIsScaledByItsHeight) {
    Surface page(3508, 2480, kWhite);
    DC dc(page);
    MapPrintPage(dc, page.Width(), page.Height());
    EXPECT_EQ(dc.LPtoDP({0, 0}), (Point{219, 206}));
    // Now the ratios are 3192/607 and 2256/683, and the second, about 3.30, is smaller. 607 units
    // come to 2004.97 pixels and must give 2004, so the mapping truncates where rounding would
    // give 2005.
    EXPECT_EQ(dc.LPtoDP({607, 683}), (Point{219 + 607 * 2256 / 683, 206 + 2256}));
}

TEST(Isotropic, OrderOfExtentsDoesNotMatter) {
    Surface page(100, 100);
    DC a(page), b(page);
    MapPrintPage(a, 2480, 3508);
    // Extents and origin are set before the mode here, so they must be remembered while text mode
    // is still in force. The numbers are what MapPrintPage works out for 2480 by 3508.
    b.SetWindowExt(607, 683);
    b.SetViewportExt(2256, 3192);
    b.SetViewportOrg(155, 292);
    b.SetMapMode(MapMode::Isotropic);
    for (const Point p : {Point{0, 0}, Point{607, 683}, Point{-13, 2000}, Point{301, 77}}) {
        EXPECT_EQ(a.LPtoDP(p), b.LPtoDP(p));
    }
}

TEST(Isotropic, SignsOfTheExtentsFlipAxes) {
    Surface page(100, 100);
    DC dc(page);
    dc.SetMapMode(MapMode::Isotropic);
    dc.SetWindowExt(10, 10);
    // The ratios are 2 and 4 in size; the smaller is used for both axes, and the minus sign
    // affects only the direction.
    dc.SetViewportExt(20, -40);  // y grows upwards; the scale stays 2 on both axes
    dc.SetViewportOrg(50, 50);
    EXPECT_EQ(dc.LPtoDP({5, 5}), (Point{60, 40}));
    EXPECT_EQ(dc.LPtoDP({-5, -5}), (Point{40, 60}));
}

TEST(Isotropic, ZeroExtentsAreRefused) {
    Surface page(100, 100);
    DC dc(page);
    dc.SetMapMode(MapMode::Isotropic);
    dc.SetWindowExt(10, 10);
    dc.SetViewportExt(30, 30);
    // A call with a zero in either extent leaves the earlier pair in force, so the scale stays
    // 30/10 and 10 units still map to 30. A zero window extent would otherwise end up as a
    // divisor.
    dc.SetWindowExt(0, 10);
    dc.SetViewportExt(30, 0);
    EXPECT_EQ(dc.LPtoDP({10, 10}), (Point{30, 30}));
}

TEST(TextMode, OriginsShiftOneToOne) {
    Surface page(100, 100);
    DC dc(page);
    dc.SetWindowExt(1, 50);  // ignored in text mode
    dc.SetWindowOrg(10, 20);
    dc.SetViewportOrg(5, 6);
    EXPECT_EQ(dc.LPtoDP({10, 20}), (Point{5, 6}));
    // Device = logical - window origin + viewport origin: 11 - 10 + 5 = 6 and 25 - 20 + 6 = 11.
    EXPECT_EQ(dc.LPtoDP({11, 25}), (Point{6, 11}));
    // Lengths come back without their sign.
    EXPECT_EQ(dc.ScaleLength(-7), 7);
}

TEST(Mapping, HugeCoordinatesSaturate) {
    Surface page(40, 40, kWhite);
    DC dc(page);
    dc.SetMapMode(MapMode::Isotropic);
    dc.SetWindowExt(1, 1);
    // One unit becomes INT_MAX pixels, so products reach about 4.6e18: they need 64 bits and must
    // then be saturated to fit a device coordinate.
    dc.SetViewportExt(INT_MAX, INT_MAX);
    EXPECT_EQ(dc.LPtoDP({INT_MAX, INT_MIN}), (Point{INT_MAX, INT_MIN}));
    // The magnitude of INT_MIN does not fit in an int even before scaling, so the result stops at
    // INT_MAX.
    EXPECT_EQ(dc.ScaleLength(INT_MIN), INT_MAX);
    dc.SelectPen(Pen::Solid(INT_MAX, kRed));
    dc.SelectBrush(Brush::Solid(kBlue));
    dc.Rectangle(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    dc.MoveTo(INT_MIN, 0);
    dc.LineTo(INT_MAX, 1);
    dc.TextOut(0, 0, "Huge");  // a font far beyond any surface
    // The rectangle spans the whole surface, so no white may remain; the calls after it must also
    // finish without overflowing.
    EXPECT_EQ(CountColor(page, kWhite), 0);
}

// ---- What scales with the mapping -----------------------------------------------------------

// The printed page on A4 at 300 dpi: 2256 pixels for 607 units, 3.7 pixels a unit.
TEST(PrintScale, OneUnitPensAndFontsWidenWithThePage) {
    Surface page(2480, 3508, kWhite);
    DC dc(page);
    MapPrintPage(dc, page.Width(), page.Height());
    dc.SelectPen(Pen::Solid(1, kRed));
    dc.MoveTo(100, 10);
    dc.LineTo(100, 20);  // device x 526
    // The unit pen is 3.72 pixels wide, truncated to 3, and covers columns 525 to 527 around x =
    // 155 + 371 = 526.
    EXPECT_EQ(RowPattern(page, 340, kRed, 522, 530), "...###..");
    dc.SelectPen(Pen::Dotted(kBlue));
    dc.MoveTo(0, 50);
    dc.LineTo(20, 50);  // device y 477, runs of 11 pixels
    EXPECT_EQ(ColumnPattern(page, 160, kBlue, 473, 481), "...###..");
    // A run of 3 units is 11.15 pixels, truncated to 11. Runs start at x = 155, 177 and 199, so
    // the last character is the first pixel of the third run.
    EXPECT_EQ(RowPattern(page, 477, kBlue, 155, 200),
              "###########...........###########...........#");
    dc.SelectFont(Font::Create(FontSpec{"MS Sans Serif", 14, FW_LIGHT}));
    // Metrics are reported in logical units, so the height stays 14 although the glyphs are drawn
    // much larger.
    EXPECT_EQ(dc.GetTextMetrics().height, 14);
    const Rect before = InkBounds(page, kWhite);
    dc.TextOut(300, 100, "Min");
    const Rect ink = InkBounds(page, kWhite);
    EXPECT_NE(ink, before);
    // The text starts at device y 663, below the earlier lines, so the bottom of the ink belongs
    // to it. An unscaled 14-pixel cell could not reach 30 pixels down.
    EXPECT_GE(ink.bottom - dc.LPtoDP({300, 100}).y, 30);  // glyphs of a 52-pixel cell
}

class ScaledBy4 : public testing::Test {
protected:
    ScaledBy4() {
        dc.SetMapMode(MapMode::Isotropic);
        dc.SetWindowExt(1, 1);
        dc.SetViewportExt(4, 4);
    }
    Surface surface{120, 120, kWhite};
    // Built on surface, which must therefore be declared before it; the constructor body sets the
    // mapping once both exist.
    DC dc{surface};
};

TEST_F(ScaledBy4, PenWidthsScaleAndNeverVanish) {
    dc.SelectPen(Pen::Solid(1, kRed));
    dc.MoveTo(5, 1);
    dc.LineTo(5, 10);
    // Logical x = 5 is device column 20, and the 4-pixel pen covers columns 18 to 21: two before
    // the line and one after.
    EXPECT_EQ(RowPattern(surface, 20, kRed, 16, 24), "..####..");
    dc.SetViewportExt(1, 1);
    dc.SetWindowExt(3, 3);  // a third: a 1-unit pen is still one pixel
    dc.SelectPen(Pen::Solid(1, kBlue));
    dc.MoveTo(90, 3);
    dc.LineTo(90, 30);
    // 90 units divided by 3 is column 30. A width of a third of a pixel would truncate to 0, so it
    // is held at a minimum of 1.
    EXPECT_EQ(RowPattern(surface, 5, kBlue, 28, 32), "..#.");
}

TEST_F(ScaledBy4, DottedPenScalesItsRunsAndItsWidth) {
    dc.SelectPen(Pen::Dotted(kRed));
    dc.MoveTo(0, 2);
    dc.LineTo(13, 2);
    // 13 units are 52 pixels. Runs of 3 units become 12, so the line is on for 0 to 11, 24 to 35
    // and 48 to 51, the last cut short by the end.
    EXPECT_EQ(RowPattern(surface, 8, kRed, 0, 52),
              "############............############............####");
    // As wide as a solid 1-unit pen (rows 6 to 9 around row 8), and dotted on every row.
    EXPECT_EQ(ColumnPattern(surface, 1, kRed, 4, 12), "..####..");
    // Column 13 falls in the first gap, so none of the pen's four rows may be painted there.
    EXPECT_EQ(ColumnPattern(surface, 13, kRed, 4, 12), "........");
}

TEST_F(ScaledBy4, RectangleRuleHoldsInDevicePixels) {
    dc.SelectPen(Pen::Null());
    dc.SelectBrush(Brush::Solid(kBlue));
    dc.Rectangle(2, 2, 5, 5);  // device (8, 8) to (20, 20)
    // The ink ends before 19, one pixel short of the mapped edge at 20. Taking off a whole logical
    // unit instead would have ended it at 16.
    EXPECT_EQ(InkBounds(surface, kWhite), (Rect{8, 8, 19, 19}));
}

TEST_F(ScaledBy4, FontHeightsAreLogical) {
    dc.SelectFont(Font::Create(FontSpec{"Arial", 14, FW_NORMAL}));
    const TextMetrics m = dc.GetTextMetrics();
    EXPECT_EQ(m.height, 14);
    dc.TextOut(2, 3, "Hd");
    const Rect ink = InkBounds(surface, kWhite);
    EXPECT_GE(ink.top, 12);
    EXPECT_LE(ink.bottom, 12 + 56);
    EXPECT_GE(ink.Height(), 30);  // drawn in a 56-pixel cell, not a 14-pixel one
    // The text extent is logical too, so it is multiplied by 4 and added to the start at device x
    // = 8.
    EXPECT_LE(ink.right, 8 + 4 * dc.GetTextExtent("Hd").cx);
}

}  // namespace
}  // namespace gdi::test
