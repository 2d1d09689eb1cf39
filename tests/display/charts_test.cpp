// The trend charts: axis steps, ticks and numbers on screen and in print, and the traces with
// their clipping, the speed gaps and the joins after a stop.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "tests/display/display_fixture.h"
#include "tests/support/param_name.h"

namespace display_test {
namespace {

// ---- Steps ----------------------------------------------------------------------------------

TEST(AxisSteps, StrokeAxisTakesOneTwoOrFiveTimesAPowerOfTenAtLeastQ) {
    struct Case {
        int64_t windowSize;
        int32_t width;
        int64_t step;
    };
    const Case cases[] = {
        {51, 768, 10},  {101, 768, 20}, {201, 768, 50},       {500, 768, 100},
        {71, 768, 10},  {15, 768, 2},   {2, 768, 1},          {100001, 1440, 10000},
        {51, 50, 100},  // narrower than 100 pixels: the divisor is still 1
        // q = windowSize / 7 on each side of the factors 1, 2 and 5.
        {7, 768, 1},    {77, 768, 20},  {21, 768, 5},         {35, 768, 5},
        {42, 768, 10},
        {0, 768, 1},    {-7, 768, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StrokeAxisStep(c.windowSize, c.width), c.step)
            << c.windowSize << " strokes on " << c.width;
    }
}

TEST(AxisSteps, SpeedAxisBySpan) {
    const std::pair<int64_t, int32_t> cases[] = {
        {0, 1},    {4, 1},    {5, 2},    {9, 2},     {10, 5},    {24, 5},   {25, 10},
        {49, 10},  {50, 20},  {99, 20},  {100, 50},  {124, 50},  {249, 50}, {250, 100},
        {-30, 1},  {int64_t{1} << 40, 100},
    };
    for (const auto& [span, step] : cases) EXPECT_EQ(SpeedAxisStep(span), step) << span;
}

TEST(AxisSteps, OvertravelAxisBySpanAndUnit) {
    struct Case {
        double span;
        DisplayUnit unit;
        int32_t step;
    };
    const Case cases[] = {
        {7.9, DisplayUnit::Thou, 1},  {8, DisplayUnit::Thou, 2},    {16, DisplayUnit::Thou, 5},
        {39.9, DisplayUnit::Thou, 5}, {40, DisplayUnit::Thou, 10},  {60.6, DisplayUnit::Thou, 10},
        {80, DisplayUnit::Thou, 20},  {60.6, DisplayUnit::Inch, 10}, {7.9, DisplayUnit::Mm, 1},
        {8, DisplayUnit::Mm, 2},      {16, DisplayUnit::Mm, 4},     {31.9, DisplayUnit::Mm, 4},
        {32, DisplayUnit::Mm, 8},     {60.6, DisplayUnit::Mm, 8},   {64, DisplayUnit::Mm, 20},
        {15.9, DisplayUnit::Thou, 2}, {15.9, DisplayUnit::Mm, 2},   {79.9, DisplayUnit::Thou, 10},
        {63.9, DisplayUnit::Mm, 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OvertravelAxisStep(c.span, c.unit), c.step)
            << c.span << " unit " << static_cast<int>(c.unit);
    }
}

// ---- Axes on the 1024 x 768 screen ------------------------------------------------------------
// Overtravel chart: left 61, bottom 414, width 768, height 245. Speed chart: bottom 576,
// height 115. zeroOffset -0.6186 for graphRangeMax 60.

class Axes1024 : public ScreenFixture {
protected:
    void SetUp() override { StartScreen(1024, 768); }
};

struct StrokeAxisCase {
    int32_t windowSize;
    std::vector<int> numbers;
};

std::ostream& operator<<(std::ostream& out, const StrokeAxisCase& c) {
    return out << c.windowSize << " strokes";
}

class StrokeAxis : public Axes1024, public testing::WithParamInterface<StrokeAxisCase> {};

TEST_P(StrokeAxis, TicksGridAndNumbersAlongTheSpeedChart) {
    const StrokeAxisCase& c = GetParam();
    strokeHistory.windowSize = c.windowSize;
    FirstPaint();
    const int n = c.windowSize - 1;
    for (int a : c.numbers) {
        SCOPED_TRACE(a);
        const int x = 61 + 768 * a / n;
        for (int y = 576; y <= 580; ++y) EXPECT_EQ(At(x, y), colAxis) << y;
        EXPECT_NE(At(x, 581), colAxis);
        // Dotted from 6 above each chart's bottom up to below its top edge.
        EXPECT_EQ(At(x, 570), colAxis);
        EXPECT_EQ(At(x, 571), colPanel);
        EXPECT_EQ(At(x, 408), colAxis);
        EXPECT_EQ(At(x, 409), colPanel);
        EXPECT_EQ(At(x, 169), colFrame);
        EXPECT_TRUE(TextAt(S(), x, 583, gdi::TextAlign::Center, SystemFont(), colAxis,
                           colBackground, std::to_string(a)));
    }
    // Halfway between two numbers there is no tick.
    const int step = c.numbers[1] - c.numbers[0];
    EXPECT_EQ(At(61 + 768 * (step / 2) / n, 577), colBackground);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, StrokeAxis,
    testing::Values(StrokeAxisCase{51, {0, 10, 20, 30, 40, 50}},
                    StrokeAxisCase{101, {0, 20, 40, 60, 80, 100}},
                    StrokeAxisCase{201, {0, 50, 100, 150, 200}},
                    StrokeAxisCase{500, {0, 100, 200, 300, 400}}),
                         testsupport::PrintedName());

struct SpeedTick {
    int value, y;
    const char* label;
    bool grid;
};

struct SpeedAxisCase {
    int32_t speedMin, speedMax;
    std::vector<SpeedTick> ticks;
};

std::ostream& operator<<(std::ostream& out, const SpeedAxisCase& c) {
    return out << c.speedMin << " to " << c.speedMax << " cpm";
}

class SpeedAxis : public Axes1024, public testing::WithParamInterface<SpeedAxisCase> {};

TEST_P(SpeedAxis, TicksAndNumbers) {
    const SpeedAxisCase& c = GetParam();
    settings.speedMin = c.speedMin;
    settings.speedMax = c.speedMax;
    FirstPaint();
    int ticks = 0;
    for (int y = 461; y <= 576; ++y) ticks += At(55, y) == colAxis;
    EXPECT_EQ(ticks, static_cast<int>(c.ticks.size()));
    for (const SpeedTick& t : c.ticks) {
        SCOPED_TRACE(t.value);
        EXPECT_EQ(RowPattern(S(), t.y, colAxis, 54, 61), ".####..");
        if (t.grid)
            EXPECT_EQ(At(62, t.y), colAxis);
        else
            EXPECT_NE(At(62, t.y), colAxis);
        EXPECT_TRUE(TextAt(S(), 54, t.y - 7, gdi::TextAlign::Right, SystemFont(), colAxis,
                           colBackground, t.label));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, SpeedAxis,
    testing::Values(
        // speedAxisMin 236, span 124: step 50.
        SpeedAxisCase{240, 360, {{250, 564, "250 ", true}, {300, 517, "300 ", true},
                                 {350, 471, "350 ", true}}},
        // speedAxisMin -4, span 104: zero has two blanks; the top has no grid line.
        SpeedAxisCase{0, 100, {{0, 572, "0  ", true}, {50, 517, "50 ", true},
                               {100, 461, "100 ", false}}}),
                         testsupport::PrintedName());

struct OvertravelTick {
    int y;
    const char* label;
};

struct OvertravelAxisCase {
    int32_t units;
    int labelX;  // the numbers' right end
    std::vector<OvertravelTick> ticks;
};

std::ostream& operator<<(std::ostream& out, const OvertravelAxisCase& c) {
    return out << "units " << c.units;
}

class OvertravelAxis : public Axes1024, public testing::WithParamInterface<OvertravelAxisCase> {};

TEST_P(OvertravelAxis, TicksAndNumbersByUnit) {
    const OvertravelAxisCase& c = GetParam();
    settings.units = c.units;
    FirstPaint();
    int ticks = 0;
    for (int y = 165; y <= 414; ++y) ticks += At(57, y) == colAxis;
    EXPECT_EQ(ticks, static_cast<int>(c.ticks.size()));
    for (const OvertravelTick& t : c.ticks) {
        SCOPED_TRACE(t.label);
        EXPECT_EQ(RowPattern(S(), t.y, colAxis, 56, 59), "###");
        // Left of the tick, which may cover the last blank column of the number's box.
        EXPECT_TRUE(TextAt(S(), c.labelX, t.y - 7, gdi::TextAlign::Right, SystemFont(), colAxis,
                           colBackground, t.label, {0, 0, 55, 768}));
    }
    // No grid line at graphRangeMax (the top tick); dotted lines below it.
    EXPECT_EQ(At(62, 170), colPanel);
    EXPECT_EQ(At(62, 250), colAxis);
}

INSTANTIATE_TEST_SUITE_P(
    Units, OvertravelAxis,
    testing::Values(
        OvertravelAxisCase{UNITS_THOU, 54,
                           {{412, "0 "}, {372, "10 "}, {331, "20 "}, {291, "30 "},
                            {250, "40 "}, {210, "50 "}, {169, "60 "}}},
        // Span 60.6: steps of 8 thou, 0.2 mm, one decimal.
        OvertravelAxisCase{UNITS_MM, 54,
                           {{412, "0 "}, {380, "0.2 "}, {347, "0.4 "}, {315, "0.6 "},
                            {283, "0.8 "}, {250, "1.0 "}, {218, "1.2 "}, {186, "1.4 "}}},
        // Inches label at left - W / 200, over the tick's last column.
        OvertravelAxisCase{UNITS_INCH, 56,
                           {{412, "0 "}, {372, "0.010 "}, {331, "0.020 "}, {291, "0.030 "},
                            {250, "0.040 "}, {210, "0.050 "}, {169, "0.060 "}}}),
                         testsupport::PrintedName());

// The tick of graphRangeMax marks the chart's top row, on every screen height and range.
class TopTick : public ScreenFixture, public testing::WithParamInterface<ScreenSize> {};

TEST_P(TopTick, LiesOnTheChartsTopRow) {
    for (const int32_t top : {12, 30, 60, 100, 240}) {  // multiples of their steps
        StartScreen(GetParam().width, GetParam().height);
        settings.graphRangeMax = top;
        ComputeZeroOffset(top);
        FirstPaint();
        const ChartRect& r = screenLayout.overtravelChart;
        SCOPED_TRACE("graphRangeMax " + std::to_string(top));
        EXPECT_EQ(RowPattern(S(), r.Top(), colAxis, r.left - 6, r.left - 3), "###");
        EXPECT_EQ(RowPattern(S(), r.Top() + 1, colAxis, r.left - 6, r.left - 3), "...");
    }
}

INSTANTIATE_TEST_SUITE_P(Heights, TopTick,
                         testing::Values(ScreenSize{800, 600}, ScreenSize{1024, 768},
                                         ScreenSize{1280, 720}, ScreenSize{1366, 768},
                                         ScreenSize{1280, 800}, ScreenSize{1152, 864},
                                         ScreenSize{1440, 900}, ScreenSize{1280, 1024},
                                         ScreenSize{1680, 1050}, ScreenSize{1920, 1080},
                                         ScreenSize{1600, 1200}, ScreenSize{2560, 1440}),
                         testsupport::PrintedName());

// An axis draws at most 10000 ticks. With a tick every thou from zero, a graphRangeMax of 9999
// is the 10000th and still marks the chart's top row; 10000 would be the 10001st.
struct CeilingCase {
    int32_t top;
    const char* topTick;
};

std::ostream& operator<<(std::ostream& out, const CeilingCase& c) { return out << c.top; }

class TickCeiling : public Axes1024, public testing::WithParamInterface<CeilingCase> {};

TEST_P(TickCeiling, StopsTheOvertravelAxisAtTenThousandTicks) {
    settings.graphRangeMax = GetParam().top;
    screenLayout.zeroOffset = static_cast<float>(GetParam().top - 7);  // span 7: step 1
    FirstPaint();
    const ChartRect& r = screenLayout.overtravelChart;
    EXPECT_EQ(RowPattern(S(), r.Top(), colAxis, r.left - 6, r.left - 3), GetParam().topTick);
    EXPECT_EQ(RowPattern(S(), r.bottom - 210, colAxis, r.left - 6, r.left - 3), "###")
        << "the tick one thou below the top";
}

INSTANTIATE_TEST_SUITE_P(Ticks, TickCeiling,
                         testing::Values(CeilingCase{9999, "###"}, CeilingCase{10000, "..."}),
                         testsupport::PrintedName());

TEST_F(Axes1024, MillimetreAxisBelowSixteenThouHasThreeDecimals) {
    settings.units = UNITS_MM;
    settings.graphRangeMax = 10;  // span 10.6: step 2 thou, 0.05 mm
    FirstPaint();
    const float zero = screenLayout.zeroOffset;
    const float span = static_cast<float>(10 - double{zero});
    const int y = 414 - static_cast<int>((2 - double{zero}) * 245 / span);
    EXPECT_TRUE(TextAt(S(), 54, y - 7, gdi::TextAlign::Right, SystemFont(), colAxis,
                       colBackground, "0.050 "));
}

// ---- Print target ---------------------------------------------------------------------------

TEST_F(Axes1024, PrintUsesThePrintRectanglesFontAndFullGridLines) {
    gdi::Surface page(607, 683, colWhite);
    gdi::DC pageDC(page);
    printing = true;
    DrawChartAxes(pageDC);
    printing = false;
    EXPECT_TRUE(pageDC.CurrentFont() == SystemFont());
    // Speed chart {50, 550, 500, 90}: the stroke grid starts on the bottom row.
    for (int y = 550; y <= 554; ++y) EXPECT_EQ(page.Pixel(50, y), colAxis) << y;
    EXPECT_EQ(page.Pixel(50, 548), colAxis);
    EXPECT_EQ(page.Pixel(50, 547), colWhite);
    EXPECT_EQ(page.Pixel(50, 410), colAxis);  // and on the overtravel chart's bottom row
    EXPECT_EQ(page.Pixel(550, 550), colAxis);
    EXPECT_TRUE(TextAt(page, 50, 557, gdi::TextAlign::Center, PrintAxisFont(), colAxis,
                       colWhite, "0"));
    EXPECT_TRUE(TextAt(page, 550, 557, gdi::TextAlign::Center, PrintAxisFont(), colAxis,
                       colWhite, "50"));
    // Overtravel {50, 410, 500, 180}: zero's tick and number.
    const float zero = screenLayout.zeroOffset;
    const float span = static_cast<float>(60 - double{zero});
    const int y0 = 410 - static_cast<int>((0 - double{zero}) * 180 / span);
    EXPECT_EQ(RowPattern(page, y0, colAxis, 42, 48), "..####");
    EXPECT_TRUE(TextAt(page, 43, y0 - 7, gdi::TextAlign::Right, PrintAxisFont(), colAxis,
                       colWhite, "0 "));

    // On screen the same grid stops 6 pixels above the bottom.
    FirstPaint();
    EXPECT_EQ(At(61, 570), colAxis);
    for (int y = 571; y <= 574; ++y) EXPECT_EQ(At(61, y), colPanel) << y;
}

// ---- Scales without a span ------------------------------------------------------------------

struct FlatScaleCase {
    const char* name;
    int32_t speedMin, speedMax, graphRangeMax;
    float zeroOffset;
    bool overtravelFlat, speedFlat;
};

std::ostream& operator<<(std::ostream& out, const FlatScaleCase& c) { return out << c.name; }

class FlatScale : public Axes1024, public testing::WithParamInterface<FlatScaleCase> {};

TEST_P(FlatScale, DrawsTheFrameOnly) {
    const FlatScaleCase& c = GetParam();
    settings.speedMin = c.speedMin;
    settings.speedMax = c.speedMax;
    settings.graphRangeMax = c.graphRangeMax;
    screenLayout.zeroOffset = c.zeroOffset;
    FirstPaint();
    for (int i = 0; i < 4; ++i) Stroke(20.0f + static_cast<float>(i), 300);
    const gdi::Rect overtravel{56, 169, 832, 414}, speed{56, 461, 832, 576};
    if (c.overtravelFlat) {
        EXPECT_EQ(CountInRect(S(), {56, 165, 59, 414}, colAxis), 0);  // no ticks
        EXPECT_EQ(CountInRect(S(), overtravel, colGood), 0);
        EXPECT_EQ(CountInRect(S(), overtravel, colTrace), 0);
    } else {
        EXPECT_GT(CountInRect(S(), overtravel, colTrace), 0);
    }
    if (c.speedFlat) {
        EXPECT_EQ(CountInRect(S(), {56, 461, 59, 576}, colAxis), 0);
        EXPECT_EQ(CountInRect(S(), speed, colTrace), 0);
    } else {
        EXPECT_GT(CountInRect(S(), speed, colTrace), 0);
    }
    EXPECT_EQ(At(59, 300), colFrame);
    EXPECT_EQ(At(59, 500), colFrame);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlatScale,
    testing::Values(FlatScaleCase{"SpeedMaxEqualsMin", 300, 300, 60, -0.6185567f, false, true},
                    FlatScaleCase{"RangeMaxEqualsZeroOffset", 240, 360, 0, 0.0f, true, false},
                    FlatScaleCase{"ZeroOffsetNotANumber", 240, 360, 60, NAN, true, false}),
                         testsupport::PrintedName());

TEST_F(Axes1024, ExtremeSettingsStayBoundedAndExact) {
    settings.speedMin = INT32_MIN;
    settings.speedMax = INT32_MAX;
    settings.graphRangeMax = INT32_MAX;
    settings.specTopLimit = INT32_MAX;
    settings.specLowLimit = INT32_MIN;
    strokeHistory.windowSize = INT32_MAX;
    FirstPaint();
    Stroke(3.0e38f, 300);
    Stroke(-3.0e38f, INT32_MAX);
    EXPECT_EQ(speedAxisMin, int64_t{INT32_MIN} - (int64_t{INT32_MAX} - INT32_MIN) / 25);
    EXPECT_EQ(At(59, 300), colFrame);
}

// ---- Traces ---------------------------------------------------------------------------------
// Stroke positions 0 to 7 of a 51-stroke window lie at x 61, 76, 91, 107, 122, 137, 153, 168.
// 20 thou is row 331; the overtravel clip band is rows 170 to 412.

class Traces : public Axes1024 {
protected:
    void SetUp() override {
        Axes1024::SetUp();
        FirstPaint();
    }
    int CountTrace(const gdi::Rect& r) const { return CountInRect(S(), r, colTrace); }
};

TEST_F(Traces, LoneFirstStrokeIsALevelLineToPositionOne) {
    Stroke(20.0f, 300);
    EXPECT_EQ(RowPattern(S(), 331, colTrace, 60, 78), ".###############..");
    EXPECT_EQ(CountTrace({56, 169, 832, 414}), 15);
    EXPECT_EQ(CountTrace({56, 461, 832, 576}), 0);  // no speed until the second stroke
    EXPECT_EQ(strokeHistory.windowCount, 1);

    Stroke(20.0f, 300);  // a full redraw: positions 0 and 1
    EXPECT_EQ(RowPattern(S(), 331, colTrace, 60, 78), ".###############..");
    EXPECT_EQ(RowPattern(S(), 517, colTrace, 60, 78), ".###############..");
    EXPECT_EQ(strokeHistory.windowCount, 2);
}

struct ClipCase {
    const char* name;
    float outside;        // overtravel of strokes 2 and 3
    int edge;             // the clip row it crosses
    int leave, resume;    // x of the crossings, measured back from the newer point
};

std::ostream& operator<<(std::ostream& out, const ClipCase& c) { return out << c.name; }

class ClippedTrace : public Traces, public testing::WithParamInterface<ClipCase> {};

TEST_P(ClippedTrace, StopsAtTheClipRowAndResumesFromTheCrossing) {
    const ClipCase& c = GetParam();
    for (float v : {20.0f, 20.0f, c.outside, c.outside, 20.0f, 20.0f}) Stroke(v, 300);
    // Nothing beyond the band: the frame rows stay whole.
    EXPECT_TRUE(AllInRect(S(), {59, 169, 832, 170}, colFrame));
    EXPECT_TRUE(AllInRect(S(), {59, 413, 832, 414}, colFrame));
    EXPECT_EQ(CountTrace({0, 0, 1024, 169}), 0);
    EXPECT_EQ(CountTrace({0, 414, 1024, 461}), 0);
    // Up to the crossing, then nothing until the crossing on the way back.
    EXPECT_GT(CountTrace({c.leave - 1, 170, c.leave + 1, 413}), 0);
    EXPECT_EQ(CountTrace({c.leave + 1, 169, c.resume, 414}), 0);
    EXPECT_EQ(At(c.resume, c.edge), colTrace);
    EXPECT_EQ(RowPattern(S(), 331, colTrace, 122, 138), "###############.");
}

INSTANTIATE_TEST_SUITE_P(Edges, ClippedTrace,
                         testing::Values(ClipCase{"AboveTheRange", 100.0f, 170, 84, 115},
                                         ClipCase{"BelowTheRange", -10.0f, 412, 87, 112}),
                         testsupport::PrintedName());

TEST_F(Traces, SpeedGapAfterAStopAndItsJoin) {
    for (int i = 0; i < 4; ++i) Stroke(20.0f, 300);  // row 517
    EnterNoStrokeState(true);
    Stroke(20.0f, NO_SPEED);  // the first stroke after the stop: overtravel only
    EXPECT_EQ(runState.speedChartGap, 1);
    EXPECT_EQ(CountTrace({108, 461, 832, 576}), 0);
    EXPECT_EQ(RowPattern(S(), 331, colTrace, 107, 123), "###############.");

    Stroke(20.0f, 330);  // row 489: joins from stroke 3 and runs level to the newest
    EXPECT_EQ(runState.speedChartGap, 0);
    EXPECT_EQ(strokeHistory.speed[4], 330);
    EXPECT_EQ(At(107, 517), colTrace);
    for (int x = 108; x < 122; ++x) {
        EXPECT_GT(CountTrace({x, 489, x + 1, 518}), 0) << x;
    }
    EXPECT_EQ(RowPattern(S(), 489, colTrace, 122, 139), "###############..");

    Stroke(20.0f, 330);
    EXPECT_EQ(RowPattern(S(), 489, colTrace, 137, 154), "################.");
}

TEST_F(Traces, LevelLineOnlyInTheStrokeThatMadeTheJoin) {
    for (int i = 0; i < 4; ++i) Stroke(20.0f, 300);
    EnterNoStrokeState(true);
    Stroke(20.0f, NO_SPEED);
    Stroke(20.0f, NO_SPEED);  // the join brings no speed: the gap stays open
    EXPECT_EQ(runState.speedChartGap, 2);
    Stroke(20.0f, 350);  // row 471
    EXPECT_EQ(runState.speedChartGap, 2);
    EXPECT_EQ(CountTrace({108, 461, 832, 576}), 0);
    Stroke(20.0f, 300);  // from stroke 6 straight to stroke 7, not level at 471
    EXPECT_EQ(runState.speedChartGap, 0);
    EXPECT_EQ(At(153, 471), colTrace);
    EXPECT_EQ(RowPattern(S(), 471, colTrace, 154, 169), "...............");
    EXPECT_GT(CountTrace({167, 500, 168, 517}), 0);
    EXPECT_EQ(CountTrace({108, 461, 153, 576}), 0);
}

TEST_F(Traces, FullRedrawAcrossTheEndOfTheArrays) {
    StrokeHistory& h = strokeHistory;
    h.wrapped = true;
    h.writeIndex = 10;
    h.windowStart = HISTORY_CAPACITY - 20;
    h.windowSize = 51;
    for (uint32_t slot = h.windowStart; slot < HISTORY_CAPACITY; ++slot) {
        h.overtravel[slot] = 20.0f;  // row 331
        h.speed[slot] = 300;         // row 517
    }
    for (uint32_t slot = 0; slot < 10; ++slot) {
        h.overtravel[slot] = 40.0f;  // row 250
        h.speed[slot] = slot == 5 ? NO_SPEED : 300;
    }
    runState.firstStrokePending = false;
    chartFullRedraw = true;
    ShowTrends();
    EXPECT_EQ(h.windowCount, 30);
    // Positions 0 to 19 at 20 thou (x 61 to 352), 20 to 29 at 40 thou (x 368 to 506).
    EXPECT_EQ(At(61, 331), colTrace);
    EXPECT_EQ(At(351, 331), colTrace);
    EXPECT_EQ(At(450, 250), colTrace);
    EXPECT_EQ(At(505, 250), colTrace);
    EXPECT_EQ(CountTrace({506, 169, 832, 414}), 0);
    EXPECT_EQ(CountTrace({400, 300, 506, 414}), 0);
    // The missing speed of slot 5 (position 25) breaks the line from 24 to 26.
    EXPECT_EQ(At(428, 517), colTrace);
    EXPECT_EQ(RowPattern(S(), 517, colTrace, 429, 460), std::string(31, '.'));
    EXPECT_EQ(At(460, 517), colTrace);
    EXPECT_EQ(At(505, 517), colTrace);
    EXPECT_EQ(CountTrace({506, 461, 832, 576}), 0);
}

struct UnitRowCase {
    int32_t units;
    int row;  // of a lone 40-thou stroke
};

std::ostream& operator<<(std::ostream& out, const UnitRowCase& c) {
    return out << "units " << c.units;
}

class TraceUnits : public Axes1024, public testing::WithParamInterface<UnitRowCase> {};

// In millimetres a stored t thou lies at the axis' tick of t x 25.4 / 25.
TEST_P(TraceUnits, OvertravelRowByUnit) {
    settings.units = GetParam().units;
    FirstPaint();
    Stroke(40.0f, 300);
    EXPECT_EQ(RowPattern(S(), GetParam().row, colTrace, 61, 76), std::string(15, '#'));
}

INSTANTIATE_TEST_SUITE_P(Units, TraceUnits,
                         testing::Values(UnitRowCase{UNITS_THOU, 250}, UnitRowCase{UNITS_MM, 248},
                                         UnitRowCase{UNITS_INCH, 250}),
                         testsupport::PrintedName());

TEST_F(Axes1024, NullDCStillKeepsThePlotState) {
    screen.SetDC(nullptr);
    ShowPanels();
    EnterNoStrokeState(false);
    for (int i = 0; i < 51; ++i) Stroke(20.0f, 300);
    EXPECT_EQ(strokeHistory.windowCount, 51);
    Stroke(20.0f, 300);  // the window was full: it grows
    EXPECT_EQ(strokeHistory.windowSize, 101);
    EXPECT_EQ(CountInRect(S(), {0, 0, 1024, 768}, colBackground), 1024 * 768);
}

}  // namespace
}  // namespace display_test
