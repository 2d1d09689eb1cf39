// The review page drawn on an offscreen surface: frames, band, separator and boxes at their
// pixels, the header font, the texts of the statistics, and the traces of the opened strokes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "app/process_records.h"
#include "display/charts.h"
#include "layout/screen_layout.h"
#include "platform/os/numeric.h"
#include "review/review_page.h"
#include "tests/display/display_fixture.h"
#include "tests/review/review_fixture.h"

namespace review_test {
namespace {

using display_test::AllInRect;
using display_test::CountInRect;
using display_test::ScreenSize;
using display_test::TextAt;
using num::TruncToInt;

// Draws the review page on an offscreen surface and reads it back pixel by pixel, then checks the
// text formatting on its own. Start must run before Draw: it rebuilds the global records, settings
// and screen layout, opens a simulated measurement and makes a surface with a context on it. A
// test that needs other settings or statistics changes the globals between the two calls, because
// Start overwrites them. Expected positions are worked out again here from the screen size and the
// chart rectangles. The rows of letters they are compared with come from Row and Column.
class PageTest : public testing::Test {
protected:
    void Start(int width, int height, int strokes = 300) {
        // The order matters: the simulated measurement copies its chart settings out of
        // `settings`, so the defaults have to be in place before it is built. The zero offset
        // likewise takes the default graph range as its input.
        ResetProcessRecords();
        settings = Settings::Defaults();
        ComputeScreenLayout(width, height);
        ComputeZeroOffset(settings.graphRangeMax);
        Open(SimulatedMeasurement(strokes));
        // White, so that what the page leaves alone shows.
        surface = std::make_unique<gdi::Surface>(width, height, colWhite);
        dc = std::make_unique<gdi::DC>(*surface);
    }
    void Draw() { DrawReview(*dc); }

    void TearDown() override {
        // The surface is null when a test failed without calling Start. A test that calls Start in
        // a loop replaces the surface each round, so the picture saved is that of the last round.
        if (HasFailure() && surface) {
            const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
            std::string file = std::string(info->test_suite_name()) + "-" + info->name() + ".png";
            // Parameterized suites and tests carry slashes in their names, as in
            // "Screens/SizedPage", and a slash in the file name would be taken for a folder.
            for (char& c : file) {
                if (c == '/') c = '_';
            }
            EXPECT_TRUE(surface->WritePng((display_test::OutputFolder() / file).string()));
        }
    }

    const gdi::Surface& S() const { return *surface; }
    const ChartRect& Oc() const { return screenLayout.overtravelChart; }
    const ChartRect& Sc() const { return screenLayout.speedChart; }
    int W() const { return screenLayout.screenWidth; }
    int H() const { return screenLayout.screenHeight; }
    // The top left of the overtravel statistics ("Max" is right-aligned there) and the speed's.
    gdi::Point OvertravelStats() const {
        // The halving here is done in integers, while SpeedStats halves in floating point and
        // truncates the whole sum. With an odd height the two differ by a row: bottom 500 and
        // height 91 give 500 - 45 - 25 = 430 here, but 429.5 and so 429 there. Keep each form as
        // it is.
        return {Frac(0.885, W()), Oc().bottom - Oc().height / 2 - 25};
    }
    gdi::Point SpeedStats() const {
        return {Frac(0.885, W()), TruncToInt(Sc().bottom - Sc().height * 0.5 - 25)};
    }
    gdi::Rect MeanBox() const {
        const int right = Oc().left + Oc().width;
        // The box ends at the chart's right edge and is 0.28 of the screen width wide, so its text
        // is centred 0.14 of the width left of that edge. With the edge at 900 on a 1024 screen
        // the left side is 900 - 286.72, truncated to 613.
        return {TruncToInt(right - 0.28 * W()), Frac(0.06, H()), right, Frac(0.13, H())};
    }
    // The max and min boxes beside a "Max" label at p.
    static gdi::Rect MaxBox(gdi::Point p) { return {p.x + 5, p.y - 6, p.x + 80, p.y + 22}; }
    // Same size as the max box, 75 by 28 pixels with right and bottom exclusive, but 34 rows
    // lower. That leaves 6 background rows between the two boxes.
    static gdi::Rect MinBox(gdi::Point p) { return {p.x + 5, p.y + 28, p.x + 80, p.y + 56}; }
    // Takes off the one-pixel outline, so that a box without text is panel colour throughout.
    static gdi::Rect Inside(const gdi::Rect& r) {
        return {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    }

    // The overtravel frame's column left of the chart, from the row above the frame to the row
    // below it: outline, panel, and the band on rows top to bottom - 1.
    std::string FrameColumnWithBand(int top, int bottom) const {
        // One letter a row, to be compared with Column from Top() - 1 to bottom + 1. With the
        // chart on rows 100 to 109 and a band from 103 to 106 the result is ".#ppgggppp#.": rows
        // 103 to 105 are band, and row 106 is panel again.
        std::string want = ".#";
        for (int y = Oc().Top() + 1; y < Oc().bottom - 1; ++y)
            want += y >= top && y < bottom ? 'g' : 'p';
        return want + "#.";
    }

    // Declared before `dc`, which is built on it: members are destroyed in reverse order, so the
    // context goes first.
    std::unique_ptr<gdi::Surface> surface;
    std::unique_ptr<gdi::DC> dc;
};

class SizedPage : public PageTest, public testing::WithParamInterface<ScreenSize> {
protected:
    // Each test of this suite starts with 300 strokes on a page of the size given by its
    // parameter.
    void SetUp() override { Start(GetParam().width, GetParam().height); }
};

INSTANTIATE_TEST_SUITE_P(Screens, SizedPage, testing::ValuesIn(display_test::kScreens),
                         [](const auto& row) {
                             // The test's name is the screen size as its stream operator writes
                             // it. GoogleTest accepts only letters, digits and underscores there,
                             // and each name must be unique within the suite.
                             std::ostringstream name;
                             name << row.param;
                             return name.str();
                         });

TEST_P(SizedPage, BackgroundSeparatorAndFrames) {
    Draw();
    // The background stops one column and one row short of (W, 0.84 H - 1): the null pen.
    const int last = TruncToInt(0.84 * H() - 1);
    // At 768 rows `last` is 645.12 - 1, truncated to 644. Rows 641 and 642 are background and row
    // 643 is still the white that Start filled in.
    EXPECT_EQ(Row(S(), 3, W() - 3, W()), "..w");
    EXPECT_EQ(Column(S(), 3, last - 3, last), "..w");
    // The separator's two rows reach across the whole width.
    const int s = TruncToInt(0.16 * H() + 1);
    // At 768 rows s is 123, and the four rows read are 121 to 124: the two-row line lies on 122
    // and 123, that is on s - 1 and s. In the last column its neighbours are white, because the
    // background stops one column short.
    for (int x : {0, 1, W() / 2}) EXPECT_EQ(Column(S(), x, s - 2, s + 2), ".##.") << x;
    EXPECT_EQ(Column(S(), W() - 1, s - 2, s + 2), "w##w");
    // Both frames: from two columns left of the chart to three right of it, panel inside.
    for (const ChartRect* c : {&Oc(), &Sc()}) {
        // The outline runs down columns left - 2 and right + 2, and along rows Top() and bottom -
        // 1. The four pixels read to the right start at right + 1, the last panel column.
        const int right = c->left + c->width;
        EXPECT_EQ(Row(S(), c->Top() + 2, right + 1, right + 5), "p#..");
        EXPECT_EQ(Column(S(), c->left - 2, c->Top() - 1, c->Top() + 2), ".##");
        EXPECT_EQ(Column(S(), c->left - 2, c->bottom - 2, c->bottom + 1), "##.");
    }
    EXPECT_EQ(Column(S(), Sc().left - 1, Sc().Top() - 1, Sc().bottom + 1),
              Crossing(Sc().height - 2));
}

TEST_P(SizedPage, SpecBandBetweenTheLimits) {
    Draw();
    const double zero = screenLayout.zeroOffset, r = settings.graphRangeMax - zero;
    // The distance above the chart's bottom is truncated, not the row itself, so a fraction moves
    // the edge down the page. For a height of 180, a zero of 0 and a range of 60, limits of 30 and
    // 5 lie 90 and 15 rows above the bottom.
    const int top = Oc().bottom - TruncToInt(Oc().height * (settings.specTopLimit - zero) / r);
    const int bottom = Oc().bottom - TruncToInt(Oc().height * (settings.specLowLimit - zero) / r);
    EXPECT_EQ(panelState.specBandTop, top);
    EXPECT_EQ(panelState.specBandBottom, bottom);
    EXPECT_EQ(Column(S(), Oc().left - 1, Oc().Top() - 1, Oc().bottom + 1),
              FrameColumnWithBand(top, bottom));
    // It reaches one column into the frame's right side.
    const int right = Oc().left + Oc().width;
    EXPECT_EQ(Row(S(), top, right, right + 4), "gg#.");
}

TEST_P(SizedPage, StatisticsBoxesAndTheirTexts) {
    // Set after Start has opened the simulated strokes, so these replace the computed statistics
    // while the stroke and speed counts stay above zero. With a count of zero the texts would be
    // empty.
    openedMeasurement.meanOvertravel = 20.0f;
    openedMeasurement.meanSpeed = 300;
    openedMeasurement.maxOvertravel = 35.6f;
    openedMeasurement.minOvertravel = 4.4f;
    openedMeasurement.maxSpeed = 312;
    openedMeasurement.minSpeed = 291;
    Draw();
    const gdi::Rect mean = MeanBox();
    // Two rows inside the top and bottom outlines, where the centred text does not reach, so the
    // crossing is panel from side to side.
    for (int y : {mean.top + 2, mean.bottom - 3})
        EXPECT_EQ(Row(S(), y, mean.left - 1, mean.right + 1), Crossing(mean.Width() - 2)) << y;
    // This column is the left outline itself, hence frame colour over the full height with one
    // background pixel at each end.
    EXPECT_EQ(Column(S(), mean.left, mean.top - 1, mean.bottom + 1),
              "." + std::string(static_cast<size_t>(mean.Height()), '#') + ".");

    const gdi::Font header = ReviewHeaderFont(H());
    const int centre = TruncToInt(Oc().left + Oc().width - 0.14 * W());
    EXPECT_TRUE(TextAt(S(), centre, TruncToInt(0.07 * H() + 1), gdi::TextAlign::Center, header,
                       colValueText, colPanel, "20 thou  at  300 cpm", Inside(mean)));
    EXPECT_GT(CountInRect(S(), Inside(mean), colValueText), 100);

    const struct {
        gdi::Point at;
        const char *max, *min;
    } kStats[] = {{OvertravelStats(), "36 thou", "4 thou"}, {SpeedStats(), "312 cpm", "291 cpm"}};
    const gdi::Font system = SystemFont();
    for (const auto& s : kStats) {
        // Everything hangs on the label's point: the label ends at p.x, the boxes span p.x + 5 to
        // p.x + 80, and the values are centred on p.x + 42, the middle of that span. Row top + 2
        // and column left + 2 are crossed because the text leaves them clear.
        const gdi::Point p = s.at;
        for (const gdi::Rect& box : {MaxBox(p), MinBox(p)}) {
            EXPECT_EQ(Row(S(), box.top + 2, box.left - 1, box.right + 1), Crossing(73));
            EXPECT_EQ(Column(S(), box.left + 2, box.top - 1, box.bottom + 1), Crossing(26));
        }
        using gdi::TextAlign;
        for (const auto& [dy, label] : {std::pair{0, "Max"}, std::pair{34, "Min"}}) {
            EXPECT_TRUE(TextAt(S(), p.x, p.y + dy, TextAlign::Right, system, colFrame,
                               colBackground, label));
        }
        EXPECT_TRUE(TextAt(S(), p.x + 42, p.y, TextAlign::Center, system, colValueText, colPanel,
                           s.max, Inside(MaxBox(p))));
        EXPECT_TRUE(TextAt(S(), p.x + 42, p.y + 34, TextAlign::Center, system, colValueText,
                           colPanel, s.min, Inside(MinBox(p))));
    }
}

// A mean too wide for its box in the header font is drawn smaller, whole and inside the box.
TEST_F(PageTest, WideMeanStaysWholeInsideItsBox) {
    for (const ScreenSize screen : {ScreenSize{1024, 768}, ScreenSize{1280, 1024},
                                    ScreenSize{800, 600}, ScreenSize{1920, 1080}}) {
        SCOPED_TRACE(testing::PrintToString(screen));
        Start(screen.width, screen.height);
        // In inches the mean reads "0.015 inch  at  300 cpm", 23 characters against the 20 of "20
        // thou  at  300 cpm". It has to follow Start, which puts the default units back.
        settings.units = UNITS_INCH;
        openedMeasurement.meanOvertravel = 15.0f;
        openedMeasurement.meanSpeed = 300;
        Draw();
        const gdi::Rect mean = MeanBox();
        const gdi::Rect inside = Inside(mean);
        // Without a floor on the ink, the checks below would also pass for an empty box.
        EXPECT_GT(CountInRect(S(), inside, colValueText), 50) << "the mean is shown";
        // Two clear columns at either end show that the text was made smaller and not cut off: a
        // clipped text would leave ink against the outline.
        for (int x : {inside.left, inside.left + 1, inside.right - 2, inside.right - 1})
            EXPECT_TRUE(AllInRect(S(), {x, inside.top, x + 1, inside.bottom}, colPanel)) << x;
        // Fifteen columns of plain background on each side rule out text running over the box.
        for (const gdi::Rect& beside : {gdi::Rect{mean.left - 15, mean.top, mean.left, mean.bottom},
                                        gdi::Rect{mean.right, mean.top, mean.right + 15,
                                                  mean.bottom}})
            EXPECT_TRUE(AllInRect(S(), beside, colBackground));
    }
}

TEST_P(SizedPage, HeaderAndLabels) {
    Draw();
    const gdi::Font header = ReviewHeaderFont(H());
    // At 768 rows y0 is 15.36 - 1, truncated to 14, and the step is 768 / 22 = 34 in integers, so
    // the lines start at 14, 48 and 82. The step equals the header font's height.
    const int x = Oc().left, y0 = TruncToInt(0.02 * H() - 1), step = H() / 22;
    using gdi::TextAlign;
    const struct {
        int y;
        const char* text;
    } kLines[] = {{y0, "BM1, Line 2"}, {y0 + step, "North"}, {y0 + 2 * step, "05 Mar 2004, 14:30"}};
    for (const auto& line : kLines) {
        EXPECT_TRUE(TextAt(S(), x, line.y, TextAlign::Left, header, colFrame, colBackground,
                           line.text));
    }
    const gdi::Font system = SystemFont();
    const int middle = Oc().left + Oc().width / 2;
    const struct {
        int x, y;
        TextAlign align;
        gdi::Color colour;
        const char* text;
    } kLabels[] = {
        {middle, Sc().bottom + 25, TextAlign::Center, colAxis, "Stroke"},
        {Oc().left + 2, Oc().Top() - 20, TextAlign::Left, colAxis, "Units:  0.001 inch"},
        {TruncToInt(Oc().left + Oc().width - 0.14 * W()), TruncToInt(0.06 * H() - 19),
         TextAlign::Center, colFrame, "Mean Overtravel"},
        {middle, Oc().Top() - 21, TextAlign::Center, colFrame, "Dome Overtravel"},
        {middle, Sc().Top() - 19, TextAlign::Center, colFrame, "Bodymaker Speed"},
    };
    for (const auto& l : kLabels)
        EXPECT_TRUE(TextAt(S(), l.x, l.y, l.align, system, l.colour, colBackground, l.text));
}

TEST_P(SizedPage, TracesOfEveryStrokeOnBothCharts) {
    Draw();
    // A page drawn from a freshly opened measurement shows the whole history, so the window has to
    // hold all 300 strokes.
    EXPECT_TRUE(chartFullRedraw);
    EXPECT_EQ(strokeHistory.windowCount, 300);
    const ChartRect& o = Oc();
    const ChartRect& s = Sc();
    // More trace pixels than the chart has columns. The speed chart is held to half its width,
    // since strokes 100 to 105 of the simulation have no speed and leave a gap.
    EXPECT_GT(CountInRect(S(), {o.left, o.Top() + 1, o.left + o.width + 1, o.bottom - 1},
                          colTrace), o.width);
    EXPECT_GT(CountInRect(S(), {s.left, s.Top() + 1, s.left + s.width + 1, s.bottom - 1},
                          colTrace), s.width / 2);
    // Strokes 77 and 228 of the simulation are 75 thou, beyond the range of 60, and must not draw
    // over the frame's top row or anything above it.
    EXPECT_EQ(CountInRect(S(), {0, 0, W(), o.Top() + 1}, colTrace), 0);
    // A second paint draws the same picture.
    const gdi::Surface first = S();
    Draw();
    EXPECT_EQ(first.Pixels(), S().Pixels());
}

// ---- Edge cases at one size -----------------------------------------------------------------

TEST_F(PageTest, BandOffTheChartOrCutAtItsEdges) {
    // The limits are thou values, and `top` and `bottom` are surface rows. They count only for a
    // band that is drawn; otherwise the stored rows are compared with the unclipped result of
    // row().
    struct Case {
        const char* name;
        int32_t specTop, specLow;
        bool drawn;
        int top, bottom;  // rows the band fills, relative to the chart's top and bottom
    };
    Start(1024, 768);
    const ChartRect& c = Oc();
    const double zero = screenLayout.zeroOffset, r = settings.graphRangeMax - zero;
    // The unclipped row of a value; beyond the range it falls outside the chart. A drawn band is
    // cut to Top() + 1 and bottom - 1, which keeps the outline whole.
    auto row = [&](int32_t v) { return c.bottom - TruncToInt(c.height * (v - zero) / r); };
    const Case kCases[] = {
        {"above the top", 200, 100, false, 0, 0},
        {"crossing the top", 100, 20, true, c.Top() + 1, row(20)},
        {"crossing the bottom", 10, -50, true, row(10), c.bottom - 1},
        {"over the whole chart", 100, -50, true, c.Top() + 1, c.bottom - 1},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        settings.specTopLimit = k.specTop;
        settings.specLowLimit = k.specLow;
        // One Start serves all the cases, so the last case's picture is wiped before the page is
        // drawn again.
        surface->Fill(colWhite);
        Draw();
        EXPECT_EQ(CountInRect(S(), {0, 0, W(), H()}, colGood) > 0, k.drawn);
        if (!k.drawn) {
            EXPECT_EQ(panelState.specBandTop, row(k.specTop)) << "stored as computed";
            EXPECT_EQ(panelState.specBandBottom, row(k.specLow));
            continue;
        }
        EXPECT_EQ(panelState.specBandTop, k.top);
        EXPECT_EQ(panelState.specBandBottom, k.bottom);
        EXPECT_EQ(Column(S(), c.left - 1, c.Top() - 1, c.bottom + 1),
                  FrameColumnWithBand(k.top, k.bottom));
    }
}

TEST_F(PageTest, AScaleWithoutASpanDrawsNoBandNorTraces) {
    // The span is the range less the zero: 60 gives 0, NAN gives NaN and INFINITY gives minus
    // infinity. None can be divided by to get a row.
    const float kZeros[] = {60.0f, NAN, INFINITY};  // range 60: a zero span
    for (float zero : kZeros) {
        SCOPED_TRACE(zero);
        Start(1024, 768);
        // Start computes the zero offset itself, so the odd value can only go in afterwards.
        screenLayout.zeroOffset = zero;
        Draw();
        EXPECT_EQ(CountInRect(S(), {0, 0, W(), H()}, colGood), 0);
        EXPECT_EQ(CountInRect(S(), {Oc().left, Oc().Top(), Oc().left + Oc().width, Oc().bottom},
                              colTrace), 0);
        // The rest of the page is there.
        EXPECT_EQ(Column(S(), Oc().left - 2, Oc().Top() - 1, Oc().Top() + 2), ".##");
    }
}

TEST_F(PageTest, NoStatisticsLeaveTheBoxesEmpty) {
    struct Case {
        const char* name;
        uint32_t strokes, speeds;
        bool overtravelShown, speedShown;
    };
    const Case kCases[] = {
        {"no strokes", 0, 0, false, false},
        {"no speeds", 300, 0, true, false},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        Start(1024, 768);
        // Only the counts change here; the overtravel figures computed on opening stay in place.
        // It is therefore the count of zero that empties the boxes, not a missing value.
        openedMeasurement.strokeCount = k.strokes;
        openedMeasurement.speedCount = k.speeds;
        if (k.speeds == 0) openedMeasurement.maxSpeed = openedMeasurement.minSpeed = -1;
        Draw();
        const gdi::Rect boxes[] = {Inside(MeanBox()), Inside(MaxBox(OvertravelStats())),
                                   Inside(MinBox(OvertravelStats()))};
        // Checked both ways: a box is plain panel when its statistic is absent and must hold
        // something else when it is shown. The mean box goes with the overtravel, as it still
        // shows the mean when there are no speeds.
        for (const gdi::Rect& b : boxes)
            EXPECT_EQ(static_cast<bool>(AllInRect(S(), b, colPanel)), !k.overtravelShown);
        for (const gdi::Rect& b : {MaxBox(SpeedStats()), MinBox(SpeedStats())})
            EXPECT_EQ(static_cast<bool>(AllInRect(S(), Inside(b), colPanel)), !k.speedShown);
    }
}

// The header is lighter from 578 rows up.
TEST_F(PageTest, HeaderWeightChangesAt578Rows) {
    // 577 / 22 and 578 / 22 are both 26, so across the limit only the weight changes and not the
    // font's height.
    const struct {
        int height, weight;
    } kCases[] = {{577, 600}, {578, 400}, {768, 400}, {480, 600}};
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.height);
        const gdi::Font font = ReviewHeaderFont(k.height);
        EXPECT_EQ(font.Params().face, "Arial");
        EXPECT_EQ(font.Params().height, k.height / 22);
        EXPECT_EQ(font.Params().weight, k.weight);
        Start(1024, k.height);
        Draw();
        // Built from the expected numbers and not taken from ReviewHeaderFont, so the page is also
        // checked for using that weight.
        const gdi::Font expected = gdi::Font::Create({"Arial", k.height / 22, k.weight});
        EXPECT_TRUE(TextAt(S(), Oc().left, TruncToInt(0.02 * k.height - 1), gdi::TextAlign::Left,
                           expected, colFrame, colBackground, "BM1, Line 2"));
    }
}

TEST_F(PageTest, UnitCaptions) {
    // Code 7 stands for a value outside 0 to 2 and gets the same caption as 2.
    const struct {
        int32_t units;
        const char* caption;
    } kCases[] = {{0, "Units:  0.001 inch"}, {1, "Units:  mm"}, {2, "Units:  inches"},
                  {7, "Units:  inches"}};
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.units);
        Start(1024, 768);
        settings.units = k.units;
        Draw();
        EXPECT_TRUE(TextAt(S(), Oc().left + 2, Oc().Top() - 20, gdi::TextAlign::Left,
                           SystemFont(), colAxis, colBackground, k.caption));
    }
}

TEST_F(PageTest, LeavesTheContextAndThePrintFlagAsItFoundThem) {
    Start(1024, 768);
    // A pen and a text colour that the page has to change while drawing its own lines and texts,
    // so they are found again only if the page puts them back.
    const gdi::Pen pen = gdi::Pen::Solid(3, colAlarm);
    dc->SelectPen(pen);
    dc->SetTextColor(colWhite);
    printing = true;  // a print job under way draws the page elsewhere
    Draw();
    EXPECT_TRUE(printing);
    EXPECT_EQ(dc->CurrentPen(), pen);
    EXPECT_EQ(dc->TextColor(), colWhite);
    // Drawn on the screen's rectangles all the same.
    EXPECT_EQ(Column(S(), Oc().left - 2, Oc().Top() - 1, Oc().Top() + 2), ".##");
    // The flag is global and would carry over into later tests. The checks above are EXPECTs,
    // which do not end the test, so this line is reached even when one fails.
    printing = false;
}

// ---- Texts ----------------------------------------------------------------------------------

OpenedMeasurement Statistics(float mean, float max, float min, uint32_t speeds) {
    OpenedMeasurement m;
    m.strokeCount = 300;
    m.meanOvertravel = mean;
    m.maxOvertravel = max;
    m.minOvertravel = min;
    m.speedCount = speeds;
    // Without speeds the three speed figures are -1, as in an opened measurement that has none.
    m.meanSpeed = speeds ? 300 : -1;
    m.maxSpeed = speeds ? 312 : -1;
    m.minSpeed = speeds ? 291 : -1;
    return m;
}

// The cases sit on rounding limits: 35.5 thou gives 36, 4.49 gives 4, and -0.4 gives "0" without a
// minus sign. Unit code 7 is formatted as inches, like 2, and a speed count of 0 drops the "at ...
// cpm" part and both speed texts.
TEST(ReviewTexts, StatisticsByUnit) {
    const struct {
        int32_t units;
        OpenedMeasurement m;
        const char *mean, *max, *min, *maxSpeed, *minSpeed;
    } kCases[] = {
        // 25 thou is 0.635 mm in double precision, 0.63499... in single.
        {1, Statistics(20.0f, 25.0f, 4.4f, 280), "0.51 mm  at  300 cpm", "0.64 mm", "0.11 mm",
         "312 cpm", "291 cpm"},
        {0, Statistics(20.4f, 35.5f, 4.49f, 280), "20 thou  at  300 cpm", "36 thou", "4 thou",
         "312 cpm", "291 cpm"},
        {0, Statistics(20.5f, 0.0f, -0.4f, 280), "21 thou  at  300 cpm", "0 thou", "0 thou",
         "312 cpm", "291 cpm"},
        // Single-precision products: 16.5 x 0.001f falls below 0.0165, 5.5 x 0.001f above 0.0055.
        {2, Statistics(16.5f, 35.6f, 5.5f, 280), "0.016 inch  at  300 cpm", "0.036 inch",
         "0.006 inch", "312 cpm", "291 cpm"},
        {7, Statistics(20.0f, 35.6f, 4.4f, 280), "0.020 inch  at  300 cpm", "0.036 inch",
         "0.004 inch", "312 cpm", "291 cpm"},
        {0, Statistics(20.0f, 35.6f, 4.4f, 0), "20 thou", "36 thou", "4 thou", "", ""},
        {1, Statistics(20.0f, 35.6f, 4.4f, 0), "0.51 mm", "0.90 mm", "0.11 mm", "", ""},
        {2, Statistics(20.0f, 35.6f, 4.4f, 0), "0.020 inch", "0.036 inch", "0.004 inch", "", ""},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.mean);
        const ReviewTexts t = FormatReviewTexts(k.m, k.units);
        EXPECT_EQ(t.mean, k.mean);
        EXPECT_EQ(t.maxOvertravel, k.max);
        EXPECT_EQ(t.minOvertravel, k.min);
        EXPECT_EQ(t.maxSpeed, k.maxSpeed);
        EXPECT_EQ(t.minSpeed, k.minSpeed);
    }
}

TEST(ReviewTexts, NoStrokesNoStatistics) {
    OpenedMeasurement m = Statistics(20.0f, 35.6f, 4.4f, 280);
    m.strokeCount = 0;
    const ReviewTexts t = FormatReviewTexts(m, 0);
    // Joined, the five texts are empty only if each one is. The speed count is still 280, so no
    // strokes blanks the speeds as well.
    EXPECT_EQ(t.mean + t.maxOvertravel + t.minOvertravel + t.maxSpeed + t.minSpeed, "");
}

TEST(ReviewTexts, HeaderLinesShowTheStoredBytes) {
    OpenedMeasurement m;
    m.bodymaker = "BM\xe9";               // Windows-1252
    m.line = "L\xc3\xadnea 2";           // UTF-8
    m.plant = "M\xfcnchen";
    m.dateTime = "05 Mar 2004, 14:30";
    const ReviewTexts t = FormatReviewTexts(m, 0);
    // The two halves are in different encodings, so each must be converted before they are joined.
    // Judged as one string, the lone \xe9 would make it invalid UTF-8, and the two bytes of the
    // line's accented letter would turn into two characters.
    EXPECT_EQ(t.header[0], "BM\xc3\xa9, L\xc3\xadnea 2");
    EXPECT_EQ(t.header[1], "M\xc3\xbcnchen");
    EXPECT_EQ(t.header[2], "05 Mar 2004, 14:30");
}

// The first twelve characters are the date with its comma, the last five the time, with a space
// between. "05 Mar 2004 14:30" has its own space as the twelfth character and so shows two.
// Characters are counted, not bytes: twelve bytes of the UTF-8 date would end before the comma.
TEST(ReviewTexts, DateTextKeepsItsFirstTwelveAndLastFiveCharacters) {
    const struct {
        const char *stored, *shown;
    } kCases[] = {
        {"05 Mar 2004, 14:30", "05 Mar 2004, 14:30"},
        {"05 Mar 2004 14:30", "05 Mar 2004  14:30"},        // 17: a space goes in
        {"05 Mar 2004, 14:30:22", "05 Mar 2004, 30:22"},  // longer: the middle goes
        {"05 Mar 2004 1430", "05 Mar 2004 1430"},          // 16: as it stands
        {"", ""},
        {"05 M\xc3\xa4r 2004, 14:30", "05 M\xc3\xa4r 2004, 14:30"},  // 18 characters in UTF-8
        {"05 M\xe4r 2004, 14:30", "05 M\xc3\xa4r 2004, 14:30"},      // and in Windows-1252
    };
    for (const auto& k : kCases) EXPECT_EQ(ReviewDateText(k.stored), k.shown) << k.stored;
}

}  // namespace
}  // namespace review_test
