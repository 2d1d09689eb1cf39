// The static panels, the spec band and gauge band, the sensor bar driven through the
// engine, the press-again message and the blank screen of a missing board.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "tests/display/display_fixture.h"
#include "tests/support/param_name.h"

namespace display_test {
namespace {

struct Layout {
    ScreenSize size;
    ChartRect valueBox, overtravel, speed, gauge;
};

// The rectangles as the fractions of the screen give them, truncated each on its own.
constexpr Layout kLayouts[] = {
    {{1024, 768}, {61, 105, 194, 59}, {61, 414, 768, 245}, {61, 576, 768, 115},
     {906, 576, 71, 407}},
    {{1920, 1080}, {115, 147, 364, 83}, {115, 583, 1440, 345}, {115, 810, 1440, 162},
     {1699, 810, 134, 572}},
};

std::ostream& operator<<(std::ostream& out, const Layout& l) { return out << l.size; }

class Panels : public ScreenFixture, public testing::WithParamInterface<Layout> {
protected:
    void SetUp() override {
        StartScreen(GetParam().size.width, GetParam().size.height);
        FirstPaint();
    }
};

// A frame is the rectangle (left - 2, top, left + width + 3, bottom) with a 1-pixel outline.
TEST_P(Panels, FramesAroundValueBoxChartsAndGauge) {
    const Layout& l = GetParam();
    for (const ChartRect& r : {l.valueBox, l.overtravel, l.speed, l.gauge}) {
        SCOPED_TRACE(testing::Message() << "frame at left " << r.left << ", bottom " << r.bottom);
        const int L = r.left - 2, R = r.left + r.width + 3, T = r.bottom - r.height, B = r.bottom;
        // Two rows below the middle: clear of the axis ticks at both sizes.
        const int midY = T + r.height / 2 + 2, midX = r.left + r.width / 2;
        EXPECT_EQ(At(L, midY), colFrame);
        EXPECT_EQ(At(R - 1, midY), colFrame);
        EXPECT_EQ(At(midX, T), colFrame);
        EXPECT_EQ(At(midX, B - 1), colFrame);
        EXPECT_EQ(At(L + 1, T + 1), colPanel);
        EXPECT_EQ(At(R - 2, B - 2), colPanel);
        EXPECT_EQ(At(L - 1, midY), colBackground);
        EXPECT_EQ(At(R, midY), colBackground);
        EXPECT_EQ(At(L + 3, T - 1), colBackground);
        EXPECT_EQ(At(L + 3, B), colBackground);
    }
}

TEST_P(Panels, SeparatorsAndChartFlag) {
    const int W = GetParam().size.width, H = GetParam().size.height;
    const int column = Frac(0.84, W), strip = static_cast<int>(0.16 * H + 1);
    // The 2-pixel vertical separator covers the column before its x as well.
    EXPECT_EQ(RowPattern(S(), H / 2, colFrame, column - 2, column + 2), ".##.");
    EXPECT_EQ(At(column - 1, H - 1), colFrame);
    EXPECT_EQ(At(0, strip), colFrame);
    EXPECT_EQ(At(0, strip - 1), colBackground);
    EXPECT_EQ(At(0, strip + 1), colBackground);
    EXPECT_EQ(At(Frac(0.31, W), 0), colFrame);
    EXPECT_EQ(At(Frac(0.31, W), strip - 1), colFrame);
    EXPECT_EQ(At(Frac(0.31, W) + 1, 5), colBackground);
    EXPECT_TRUE(chartFullRedraw);
}

TEST_P(Panels, CaptionsTitlesAndProtectionBanner) {
    const Layout& l = GetParam();
    const int W = l.size.width, H = l.size.height;
    const ChartRect& ot = l.overtravel;
    const int middle = ot.left + ot.width / 2, top = ot.bottom - ot.height;
    const gdi::Font system = SystemFont();
    const auto centred = gdi::TextAlign::Center;
    const auto left = gdi::TextAlign::Left;
    EXPECT_TRUE(TextAt(S(), middle, l.speed.bottom + 25, centred, system, colAxis, colBackground,
                       "Stroke"));
    EXPECT_TRUE(TextAt(S(), ot.left + 2, top - 20, left, system, colAxis, colBackground,
                       "Units:  0.001 inch"));
    EXPECT_TRUE(TextAt(S(), l.gauge.left + l.gauge.width / 2, l.gauge.bottom - l.gauge.height - 20,
                       centred, system, colAxis, colBackground, "Volts"));
    EXPECT_TRUE(TextAt(S(), Frac(0.01, W), H / 70, left, system, colAxis, colBackground,
                       "Last Measurement"));
    EXPECT_TRUE(TextAt(S(), static_cast<int>(0.32 * W + 1), H / 70, left, system, colAxis,
                       colBackground, "Alarms from the last 20 continuous strokes"));
    EXPECT_TRUE(TextAt(S(), middle, top - 21, centred, system, colFrame, colBackground,
                       "Dome Overtravel"));
    EXPECT_TRUE(TextAt(S(), middle, l.speed.bottom - l.speed.height - 21, centred, system,
                       colFrame, colBackground, "Bodymaker Speed"));
    const int x = l.gauge.left + l.gauge.width / 2;
    EXPECT_TRUE(TextAt(S(), x, l.gauge.bottom + 15, centred, system, colAxis, colBackground,
                       "Adjust sensor"));
    EXPECT_TRUE(TextAt(S(), x, l.gauge.bottom + 51, centred, system, colAxis, colBackground,
                       "of 1 to 3 Volts"));

    // Protection is off by default: the red banner above the chart's right end.
    const int R = ot.left + ot.width;
    EXPECT_EQ(At(R - 218, top - 23), colFrame);
    EXPECT_EQ(At(R + 1, top - 4), colFrame);
    EXPECT_EQ(At(R - 217, top - 22), colAlarm);
    EXPECT_EQ(At(R + 2, top - 4), colBackground);
    EXPECT_TRUE(TextAt(S(), R - 108, top - 21, centred, system, colWhite, colAlarm,
                       "Bodymaker Protection Disabled"));
}

TEST_P(Panels, NoProtectionBannerWhenProtectionIsOn) {
    const ChartRect& ot = GetParam().overtravel;
    settings.protectionEnabled = 1;
    surface->Fill(colBackground);  // the panels leave the banner's place alone
    ShowPanels();
    const int R = ot.left + ot.width, top = ot.bottom - ot.height;
    EXPECT_EQ(At(R - 218, top - 23), colBackground);
    EXPECT_EQ(At(R - 100, top - 10), colBackground);
}

// The y of a voltage on the gauge: 0 V lies 3 pixels above its bottom edge, 10.2 V at the top
// less 3 pixels.
int GaugeRow(const ChartRect& g, double volts) {
    return g.bottom - static_cast<int>((g.height - 3) * volts * 0.09803921568627452) - 3;
}

TEST_P(Panels, GaugeBandScaleAndNumbers) {
    const ChartRect& g = GetParam().gauge;
    const int top3 = GaugeRow(g, 3), bottom1 = GaugeRow(g, 1);
    // The band fills rows y(3 V) to y(1 V) - 1 between the frame's sides.
    for (int x : {g.left - 1, g.left + g.width + 1}) {
        EXPECT_EQ(At(x, top3 - 1), colPanel) << x;
        EXPECT_EQ(At(x, top3), colGood) << x;
        EXPECT_EQ(At(x, bottom1 - 1), colGood) << x;
        EXPECT_EQ(At(x, bottom1), colPanel) << x;
    }
    EXPECT_EQ(At(g.left + g.width + 2, top3), colFrame);
    for (int volts = 0; volts <= 10; ++volts) {
        SCOPED_TRACE(volts);
        const int y = GaugeRow(g, volts);
        EXPECT_EQ(RowPattern(S(), y, colAxis, g.left - 7, g.left), "..###..");
        EXPECT_EQ(RowPattern(S(), y, colAxis, g.left + 2, g.left + 14), "###...###...");
        EXPECT_NE(At(g.left + g.width, y), colAxis);
        EXPECT_TRUE(TextAt(S(), g.left - 9, y - 7, gdi::TextAlign::Right, SystemFont(), colAxis,
                           colBackground, std::to_string(volts)));
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, Panels, testing::ValuesIn(kLayouts),
                         testsupport::PrintedName());

// ---- Spec band (1024 x 768: chart rows 169 to 413, zero offset -0.6186) --------------

struct BandCase {
    int32_t top, low;
    int first, last;  // rows filled with colGood at the column left - 1; first > last: none
};

std::ostream& operator<<(std::ostream& out, const BandCase& c) {
    return out << "limits " << c.top << " and " << c.low;
}

class SpecBand : public ScreenFixture, public testing::WithParamInterface<BandCase> {
protected:
    void SetUp() override { StartScreen(1024, 768); }
};

TEST_P(SpecBand, RowsClampedIntoTheChart) {
    const BandCase& c = GetParam();
    settings.specTopLimit = c.top;
    settings.specLowLimit = c.low;
    FirstPaint();
    for (int x : {60, 830}) {
        for (int y = 170; y <= 412; ++y) {
            const gdi::Color want = y >= c.first && y <= c.last ? colGood : colPanel;
            ASSERT_EQ(At(x, y), want) << "(" << x << "," << y << ")";
        }
        EXPECT_EQ(At(x, 169), colFrame);
        EXPECT_EQ(At(x, 413), colFrame);
    }
    EXPECT_EQ(At(831, 300), colFrame);

    // ClearCharts wipes the traces and fills the stored band again.
    for (int y = 170; y <= 412; ++y) surface->SetPixel(60, y, colTrace);
    screen.ClearCharts();
    for (int y = 170; y <= 412; ++y) {
        ASSERT_EQ(At(60, y), y >= c.first && y <= c.last ? colGood : colPanel) << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, SpecBand,
    testing::Values(BandCase{30, 5, 291, 391},      // y(30) = 291, y(5) = 392
                    BandCase{80, 5, 170, 391},      // above graphRangeMax: one below the top
                    BandCase{30, -10, 291, 412},    // below the axis: one above the bottom
                    BandCase{-5, -10, 1, 0},        // wholly below the chart
                    BandCase{90, 70, 1, 0}),
                         testsupport::PrintedName());       // wholly above it

// ---- Sensor bar, through the engine's ShowSensorVoltage ------------------------------------

struct BarCase {
    const char* name;
    float from, to;  // from -1: the bar is drawn whole at `to`
    bool red;        // slot D afterwards
};

std::ostream& operator<<(std::ostream& out, const BarCase& c) { return out << c.name; }

class SensorBar : public ScreenFixture,
                  public testing::WithParamInterface<std::tuple<Layout, BarCase>> {
protected:
    void SetUp() override {
        const Layout& l = std::get<0>(GetParam());
        StartScreen(l.size.width, l.size.height);
        FirstPaint();
    }

    // The gauge's inside with the bar's top at row N: bar below it, band and panel above, and
    // the dotted voltage lines over everything.
    gdi::Color Expected(const ChartRect& g, int N, int x, int y) const {
        const int barLeft = static_cast<int>(g.width * 0.2 + g.left);
        const int barRight = static_cast<int>(g.width * 0.8 + g.left + 2) - 2;  // inclusive
        for (int volts = 0; volts <= 10; ++volts) {
            if (y == GaugeRow(g, volts) && x >= g.left + 2 && x < g.left + g.width &&
                (x - g.left - 2) % 6 < 3)
                return colAxis;
        }
        if (x >= barLeft && x <= barRight && y >= N) return colTrace;
        return y >= GaugeRow(g, 3) && y < GaugeRow(g, 1) ? colGood : colPanel;
    }
};

TEST_P(SensorBar, GrowsAndShrinksInTheGaugeColours) {
    const ChartRect& g = std::get<0>(GetParam()).gauge;
    const BarCase& c = std::get<1>(GetParam());
    ShowSensorVoltage(c.from);
    ShowSensorVoltage(c.to);
    const int top = g.bottom - g.height;
    const int N = std::clamp(GaugeRow(g, c.to), top + 1, g.bottom - 2);
    EXPECT_EQ(panelState.sensorBarLevel, N);
    for (int y = top + 1; y <= g.bottom - 2; ++y) {
        for (int x = g.left - 1; x <= g.left + g.width + 1; ++x) {
            ASSERT_EQ(At(x, y), Expected(g, N, x, y)) << "(" << x << "," << y << ")";
        }
    }
    EXPECT_EQ(At(g.left + g.width / 2, g.bottom - 1), colFrame);
    EXPECT_EQ(At(g.left + g.width / 2, top), colFrame);
    const gdi::Point slot = StatusSlotCorner(StatusSlot::D);
    EXPECT_EQ(At(slot.x + 2, slot.y + 2), c.red ? colAlarm : colGood);
}

constexpr BarCase kBars[] = {
    {"Whole", -1.0f, 2.0f, false},
    {"Grows", 2.0f, 5.0f, true},
    {"ShrinksAboveBand", 8.0f, 5.0f, true},
    {"ShrinksIntoBand", 5.0f, 2.0f, false},
    {"ShrinksThroughBand", 5.0f, 0.5f, true},
    {"ShrinksWithinBand", 2.5f, 1.5f, false},
    {"ShrinksOutOfBand", 2.0f, 0.5f, true},
    {"ShrinksBelowBand", 0.8f, 0.3f, true},
    {"ClampedBelowTheTop", 2.0f, 11.0f, true},
    {"ClampedAboveTheBottom", 2.0f, -1.5f, true},
    {"Exactly3VIsInRange", 5.0f, 3.0f, false},
    {"Exactly1VIsInRange", 0.5f, 1.0f, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, SensorBar,
                         testing::Combine(testing::ValuesIn(kLayouts), testing::ValuesIn(kBars)),
                         testsupport::PrintedName());

TEST_F(ScreenFixture, BarWithinOnePixelDrawsNothingAndKeepsSlotD) {
    StartScreen(1024, 768);
    FirstPaint();
    ShowSensorVoltage(2.99f);  // row 455, in range
    const std::vector<uint32_t> before = S().Pixels();
    ShowSensorVoltage(3.002f);  // out of range, but on the same row
    EXPECT_TRUE(S().Pixels() == before);
    EXPECT_EQ(alarmState.sensorGapState, 0);
}

// ---- Press-again message and missing board --------------------------------------------------

TEST(PressAgainGeometry, ClearRectangleFollowsTheScreenHeight) {
    ComputeScreenLayout(1024, 768);
    EXPECT_EQ(PressAgainClearRect(), (gdi::Rect{220, 709, 680, 725}));
    ComputeScreenLayout(640, 480);  // 499 or less: 10 pixels lower
    EXPECT_EQ(PressAgainClearRect(), (gdi::Rect{51, 431, 511, 447}));
}

TEST_F(ScreenFixture, PressAgainTextIsShownAndClearedWithoutTrace) {
    StartScreen(1024, 768);
    const gdi::Rect rows{0, 690, 1024, 740};
    screen.ShowPressAgainText();
    EXPECT_GT(CountInRect(S(), rows, colFrame), 100);
    EXPECT_EQ(CountInRect(S(), {0, 0, 1024, 709}, colBackground), 1024 * 709);
    screen.ClearPressAgainArea();
    EXPECT_TRUE(AllInRect(S(), rows, colBackground));
}

// A chart-window change after the message draws its axis numbers as the first paint did.
TEST_F(ScreenFixture, ChartsRedrawnAfterThePressAgainMessageKeepTheirFont) {
    StartScreen(1024, 768);
    FirstPaint();
    const gdi::Surface firstPaint = S();
    screen.ShowPressAgainText();
    screen.ClearPressAgainArea();
    screen.ClearCharts();
    ShowChartAxes();
    const ChartRect& ot = screenLayout.overtravelChart;
    const ChartRect& sp = screenLayout.speedChart;
    // The overtravel numbers left of the chart and the stroke numbers under the speed chart.
    EXPECT_TRUE(SameInRect(S(), firstPaint, {0, ot.Top() - 8, ot.left - 8, ot.bottom + 8}));
    EXPECT_TRUE(SameInRect(S(), firstPaint,
                           {ot.left - 20, sp.bottom + 6, ot.left + ot.width + 20, sp.bottom + 22}));
}

// Clearing the charts reaches into the banner's lowest rows; the banner is drawn again whole.
TEST_F(ScreenFixture, ProtectionBannerSurvivesAChartClear) {
    StartScreen(1024, 768);
    FirstPaint();  // protection off by default
    const gdi::Surface firstPaint = S();
    const ChartRect& ot = screenLayout.overtravelChart;
    const int R = ot.left + ot.width, T = ot.Top();
    screen.ClearCharts();
    EXPECT_TRUE(SameInRect(S(), firstPaint, {R - 218, T - 23, R + 2, T - 3}));
}

TEST_F(ScreenFixture, MissingBoardBlanksAllButTheButtonRow) {
    StartScreen(1024, 768);
    surface->Fill(colWhite);
    screen.BlankForMissingBoard();
    // (0, 0)-(W, 0.84 H) and (0.8 W, 0)-(W, 0.99 H) with the null pen.
    EXPECT_TRUE(AllInRect(S(), {0, 0, 1023, 644}, colBackground));
    EXPECT_TRUE(AllInRect(S(), {819, 0, 1023, 759}, colBackground));
    EXPECT_EQ(At(1023, 0), colWhite);
    EXPECT_EQ(At(0, 645), colWhite);
    EXPECT_EQ(At(818, 700), colWhite);
    EXPECT_EQ(At(819, 759), colWhite);
}

}  // namespace
}  // namespace display_test
