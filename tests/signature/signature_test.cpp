// The signature picture without a window: zoom levels, the axis ticks, the volt scale, the
// texts, and the pixels DrawSignature puts on a surface.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "display/palette.h"
#include "settings/settings.h"
#include "signature/signature_window.h"
#include "tests/display/display_fixture.h"
#include "tests/signature/signature_fixture.h"

namespace signature_test {
namespace {

using display_test::AllInRect;
using display_test::TextAt;

// The plot starts at column 70, is 580 wide and 366 high, and has its bottom at row 400. The
// literal pixel positions below follow from these numbers, so they must change with it.
constexpr ChartRect P = SIGNATURE_PLOT;

// ---- Zoom and axis tables -------------------------------------------------------------------

TEST(SignatureZoom, FiveLevelsCentredOnThePeak) {
    // The half-width halves at each level and drops the fraction: 500, 250, 125, 62, 31 samples
    // either side of index 500. Level 3 is therefore 500 - 62 = 438 to 500 + 62 = 562.
    const ZoomRange expected[] = {{0, 1000}, {250, 750}, {375, 625}, {438, 562}, {469, 531}};
    for (int level = 0; level < SIGNATURE_ZOOM_LEVELS; ++level)
        EXPECT_EQ(SignatureZoomRange(level), expected[level]) << level;
    // A level outside the table is held at the nearest end, so it still gives a usable range.
    EXPECT_EQ(SignatureZoomRange(-1), expected[0]);
    EXPECT_EQ(SignatureZoomRange(5), expected[4]);
}

// With a speed, the range is samples x cpm x 0.0006 degrees: 1000 x 300 x 0.0006 = 180. Without
// one, it is 0.1 ms a sample.
TEST(SignatureAxisTable, TicksByZoomAndSpeed) {
    using K = SignatureAxisKind;
    struct Case {
        int level;
        int32_t speed;
        K kind;
        double range;
        std::vector<int64_t> ticks;
    };
    // Ticks are whole multiples of the step inside the half range o. At level 3 and 300 cpm, o =
    // 11 and the step is 5, so 11 / 5 = 2 steps fit on each side: -10 to 10. On the time axis the
    // step is the range x 0.4, truncated, which gives 40 for 100 ms.
    const Case cases[] = {
        {0, 300, K::CrankAngle, 180.0, {-50, 0, 50}},  // g = 60, step 50, o = 90
        {0, NO_SPEED, K::Time, 100.0, {-40, 0, 40}},
        {4, NO_SPEED, K::Time, 6.2f, {-2, 0, 2}},      // step trunc(2.48)
        {0, 0, K::Time, 100.0, {-40, 0, 40}},          // 0 cpm is no speed either
        {0, 100, K::CrankAngle, 60.0, {-30, -20, -10, 0, 10, 20, 30}},  // g = 20, step 10
        {3, 300, K::CrankAngle, 22.32, {-10, -5, 0, 5, 10}},            // g = 7, step 5
        {4, 300, K::CrankAngle, 11.16, {-4, -2, 0, 2, 4}},              // g = 3, step 2
        {0, 600, K::CrankAngle, 360.0, {-100, 0, 100}},                 // g = 120, step 100
        {4, 1, K::CrankAngle, 0.0372, {0}},                             // g = 0, step 1, o = 0
    };
    for (const Case& c : cases) {
        const ZoomRange z = SignatureZoomRange(c.level);
        const SignatureAxis a = ComputeSignatureAxis(z.zoomLast - z.zoomFirst, c.speed);
        EXPECT_EQ(a.kind, c.kind) << c.level << " " << c.speed;
        // The tolerance is finer than single precision, which is why the 6.2 ms case is written as
        // 6.2f: that range carries the rounding of a float.
        EXPECT_NEAR(a.range, c.range, 1e-9) << c.level << " " << c.speed;
        // Half the range lies left of zero, which keeps zero, the peak's place, in the middle of
        // the plot at every zoom.
        EXPECT_DOUBLE_EQ(a.left, -a.range / 2) << c.level << " " << c.speed;
        EXPECT_EQ(a.ticks, c.ticks) << c.level << " " << c.speed;
    }
}

// Columns are truncated, not rounded: -50 degrees falls at 70 + 40 x 580 / 180 = 198.9 and is
// drawn at 198. Zero comes out at 360 in all three cases.
TEST(SignatureAxisTable, TickColumnsAcrossThePlot) {
    struct Case { int level; int32_t speed; std::vector<int> columns; };
    const Case cases[] = {
        {0, 300, {198, 360, 521}},       // 70 + (t + 90) x 580 / 180
        {0, NO_SPEED, {128, 360, 592}},  // 70 + (t + 50) x 580 / 100
        {4, NO_SPEED, {172, 360, 547}},  // 70 + (t + 3.1) x 580 / 6.2
    };
    for (const Case& c : cases) {
        const ZoomRange z = SignatureZoomRange(c.level);
        const SignatureAxis a = ComputeSignatureAxis(z.zoomLast - z.zoomFirst, c.speed);
        std::vector<int> columns;
        for (int64_t t : a.ticks) columns.push_back(SignatureColumn(a, static_cast<double>(t)));
        EXPECT_EQ(columns, c.columns) << c.level << " " << c.speed;
    }
}

// A speed read from a file can be anything: the axis stays finite and draws at most 1000 ticks.
TEST(SignatureAxisTable, AnAbsurdSpeedIsCappedAtAThousandTicks) {
    // 1000 x INT32_MAX does not fit in 32 bits, so the product has to be formed in floating point.
    // The result is about 1.29e9 degrees, far more than ticks at a step of 100 could cover.
    const SignatureAxis a = ComputeSignatureAxis(1000, INT32_MAX);
    EXPECT_EQ(a.kind, SignatureAxisKind::CrankAngle);
    EXPECT_DOUBLE_EQ(a.range, 1000.0 * INT32_MAX * 0.0006) << "no int32 overflow";
    EXPECT_EQ(a.step, 100);
    ASSERT_EQ(a.ticks.size(), static_cast<size_t>(SIGNATURE_MAX_TICKS));
    const int64_t o = static_cast<int64_t>(a.range / 2);
    // The cap keeps the leftmost ticks: o = 644245094, so they start at -644245000 and run 999
    // steps to the right, ending long before zero.
    EXPECT_EQ(a.ticks.front(), -(o / 100) * 100);
    EXPECT_EQ(a.ticks.back() - a.ticks.front(), 999 * 100);
    // Zero still maps to the centre, although no tick is drawn there.
    EXPECT_EQ(SignatureColumn(a, 0), 360);
}

// ---- Volt scale -----------------------------------------------------------------------------

TEST(SignatureScaleTest, SamplesBetweenBaselineAndPeakScaleFromBaselineToPeakPlusMargins) {
    // The exponential is exactly 1 at index 500, so the top is the baseline plus the full height
    // and equals kFiveVolts to the code.
    const Samples s = CleanSpike(kTwoVolts, 16384 - 6554);
    ASSERT_EQ(s[500], kFiveVolts);
    // Code 32768 is 0 V, so it is taken off before scaling; 16384 codes above it make 5 V.
    const float low = static_cast<float>((kTwoVolts - 32768) * VOLTS_PER_CODE);
    // The margin is 1/18 of the baseline-to-peak distance on each side, so the whole span is 20/18
    // of it and one margin is 1/20 of the span: 366 / 20 = 18.3 rows. The comparisons are exact,
    // so this must stay in single precision with this very constant.
    const float margin = (5.0f - low) * 0.055555556f;
    // Zooming must not change the scale here: baseline and peak already bound every sample,
    // whichever part is shown.
    for (int level : {0, 2, 4}) {
        const ZoomRange z = SignatureZoomRange(level);
        const SignatureScale sc = ComputeSignatureScale(s, z.zoomFirst, z.zoomLast, kTwoVolts,
                                                        kFiveVolts);
        EXPECT_EQ(sc.plotBottom, low - margin) << level;
        EXPECT_EQ(sc.plotTop, 5.0f + margin) << level;
        EXPECT_EQ(sc.plotSpan, sc.plotTop - sc.plotBottom) << level;
        // The margin is a twentieth of the span: baseline 18.3 rows up, peak 18.3 rows down.
        EXPECT_EQ(SignatureRow(sc, low), 381) << level;
        EXPECT_EQ(SignatureRow(sc, 5.0), 52) << level;
    }
}

// Two outliers are placed so that zooming in drops them one after the other. Level 0 sees both,
// level 1 (250 to 750) loses the 0 V sample at 100, and level 3 (438 to 562) also loses the one at
// 600, leaving baseline to peak.
TEST(SignatureScaleTest, OnlySamplesInsideTheZoomWidenTheRange) {
    Samples s = CleanSpike(kTwoVolts, 3000);
    s[100] = 32768;           // 0 V, left of every zoom but level 0
    s[600] = kFiveVolts + 1;  // above the peak, inside levels 0 to 2
    struct Case { int level; float bottom; float top; };
    const float two = static_cast<float>(6554 * VOLTS_PER_CODE);
    const float five = static_cast<float>(16385 * VOLTS_PER_CODE);
    const float peak = static_cast<float>(9554 * VOLTS_PER_CODE);
    const Case cases[] = {{0, 0.0f, five}, {1, two, five}, {3, two, peak}};
    for (const Case& c : cases) {
        const ZoomRange z = SignatureZoomRange(c.level);
        const SignatureScale sc =
            ComputeSignatureScale(s, z.zoomFirst, z.zoomLast, kTwoVolts, s[500]);
        const float margin = (c.top - c.bottom) * 0.055555556f;
        EXPECT_EQ(sc.plotBottom, c.bottom - margin) << c.level;
        EXPECT_EQ(sc.plotTop, c.top + margin) << c.level;
    }
}

// The baseline counts even when no sample reaches it. Here it is 0 V under a curve that starts at
// about 2 V, so its reference line still lies inside the plot.
TEST(SignatureScaleTest, ABaselineBelowEverySampleWidensTheBottom) {
    const Samples s = CleanSpike(kTwoVolts, 3000);
    const SignatureScale sc = ComputeSignatureScale(s, 0, 1000, 32768, s[500]);
    const float top = static_cast<float>(9554 * VOLTS_PER_CODE);
    EXPECT_EQ(sc.plotBottom, 0.0f - top * 0.055555556f);
}

// Baseline, peak and samples coincide, so a margin in proportion to the range would be zero and
// leave no span to scale by. The fixed half volt gives a span of 1 V, and the line lies 0.5 x 366
// = 183 rows up.
TEST(SignatureScaleTest, AFlatSignatureGetsHalfAVoltEitherSide) {
    Samples s{};
    s.fill(kTwoVolts);
    const SignatureScale sc = ComputeSignatureScale(s, 0, 1000, kTwoVolts, kTwoVolts);
    const float v = static_cast<float>(6554 * VOLTS_PER_CODE);
    EXPECT_EQ(sc.plotBottom, v - 0.5f);
    EXPECT_EQ(sc.plotTop, v + 0.5f);
    EXPECT_EQ(sc.plotSpan, 1.0f);
    EXPECT_EQ(SignatureRow(sc, v), 217) << "mid-height: 400 - 183";
}

// INT32_MIN stands for about -655360 V at 5 V per 16384 codes. The scale stretches to include it,
// and both baseline and peak still fall strictly inside the plot.
TEST(SignatureScaleTest, ABaselineFromAFileOutsideTheCodeRangeStaysFinite) {
    const Samples s = CleanSpike(kTwoVolts, 3000);
    const SignatureScale sc = ComputeSignatureScale(s, 0, 1000, INT32_MIN, s[500]);
    EXPECT_TRUE(SignatureScaleValid(sc));
    EXPECT_LT(sc.plotBottom, -6e5f);
    // The codes are widened to 64 bits because INT32_MIN - 32768 would overflow 32.
    for (int64_t code : {int64_t{INT32_MIN}, int64_t{s[500]}}) {
        const int y = SignatureRow(sc, static_cast<double>(code - 32768) * VOLTS_PER_CODE);
        EXPECT_GT(y, P.Top()) << code;
        EXPECT_LT(y, P.bottom) << code;
    }
}

// ---- Texts ----------------------------------------------------------------------------------

TEST(SignatureTexts, PeakLabelAndUnitCaptionByUnit) {
    // The overtravel is passed in thou whatever the unit, and the unit sets both the factor and
    // the decimals: one for thou, three for mm, four for inches, so 12.34 thou is 0.01234 inch and
    // prints as 0.0123.
    struct Case { int32_t units; const char* label; const char* caption; };
    const Case cases[] = {
        {UNITS_THOU, "12.3", "Units:  0.001 inch"},
        {UNITS_MM, "0.313", "Units:  mm"},       // 12.34 x 0.0254 = 0.3134
        {UNITS_INCH, "0.0123", "Units:  inches"},
        {7, "0.0123", "Units:  inches"},          // a stray code reads as inches everywhere
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SignatureOvertravelLabel(12.34f, c.units), c.label) << c.units;
        EXPECT_STREQ(SignatureUnitsCaption(c.units), c.caption) << c.units;
    }
    EXPECT_EQ(SignatureOvertravelLabel(0.0f, UNITS_THOU), "0.0");
}

// ---- Pixels ---------------------------------------------------------------------------------

class SignaturePicture : public testing::Test {
protected:
    // The surface is refilled before each drawing, so a test that draws several times never sees
    // pixels of the previous picture, and untouched pixels can be told by the dialog colour.
    void Draw(const SignatureView& v) {
        surface.Fill(colDialogFace);
        DrawSignature(dc, v);
    }
    // The picture is saved only for a failed test, under the test's own name. The write is itself
    // checked, so a picture that could not be saved is reported too.
    void TearDown() override {
        if (!HasFailure()) return;
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        EXPECT_TRUE(surface.WritePng((display_test::OutputFolder() /
                          (std::string("signature-") + info->name() + ".png"))
                             .string()));
    }
    gdi::Color At(int x, int y) const { return surface.Pixel(x, y); }

    // The surface must be declared before the device context that draws on it, so that it is built
    // first and destroyed last.
    gdi::Surface surface{760, 470, colDialogFace};
    gdi::DC dc{surface};
    // The view refers to these samples without copying them, so they live in the fixture for as
    // long as any view made in a test.
    Samples samples = CleanSpike(kTwoVolts, 16384 - 6554);
};

TEST_F(SignaturePicture, WithoutASignatureNothingIsDrawn) {
    // Everything a drawing needs is filled in, so the cleared flag alone must keep the surface
    // untouched.
    SignatureView v = ViewOf(samples, 0, 300, kTwoVolts);
    v.available = false;
    Draw(v);
    EXPECT_TRUE(AllInRect(surface, gdi::Rect{0, 0, 760, 470}, colDialogFace));
}

TEST_F(SignaturePicture, PlotBoxFrameAndPanel) {
    Draw(ViewOf(samples, 0, 300, kTwoVolts));
    // The box from (68, 32) to (653, 403): outline on its outermost pixels.
    for (auto [x, y] : {std::pair{68, 32}, {652, 32}, {68, 402}, {652, 402}, {300, 32}})
        EXPECT_EQ(At(x, y), colFrame) << x << "," << y;
    // One pixel outside the box on each side. Row 100 and column 300 keep clear of the reference
    // ticks at rows 52 and 381 and of the axis ticks at 198, 360 and 521, which do reach outside.
    for (auto [x, y] : {std::pair{67, 100}, {653, 100}, {300, 31}, {300, 403}})
        EXPECT_EQ(At(x, y), colDialogFace) << x << "," << y;
    EXPECT_EQ(At(69, 33), colPanel);
    EXPECT_EQ(At(651, 401), colPanel);
}

TEST_F(SignaturePicture, ReferenceLinesAtBaselineAndPeakWithTheirLabels) {
    // A baseline of 0 V below the whole curve, so that no sample covers its line.
    Draw(ViewOf(samples, 0, 300, 32768, 40.0f, UNITS_THOU));
    const gdi::Font font = SystemFont();
    // The rows are the same as for a 2 V baseline, because the margins grow with the range: the
    // baseline is at 381 and the peak at 52 whatever their volts. The lower label is a plain 0,
    // the upper one the overtravel.
    for (const auto& [y, label] : {std::pair{381, "0"}, {52, "40.0"}}) {
        // Tick x0 - 3 down to x0 - 5; the dotted line from x0 + 2, on three, off three.
        EXPECT_EQ(display_test::RowPattern(surface, y, colAxis, 63, 78), "..###....###...")
            << y;
        // The pattern repeats every six pixels from column 72. Column 649 is 577 further on,
        // remainder 1, and 650 has remainder 2; both would be among the three 'on' pixels, so 650
        // shows that the line really stops.
        EXPECT_EQ(At(649, y), colAxis) << "an 'on' pixel: the line reaches x0 + w - 1";
        EXPECT_EQ(At(650, y), colPanel) << "and leaves x0 + w out, where it would be 'on'";
        EXPECT_TRUE(TextAt(surface, P.left - 9, y - 7, gdi::TextAlign::Right, font, colAxis,
                           colDialogFace, label, gdi::Rect{0, 0, P.left - 2, 470}));
    }
    EXPECT_TRUE(TextAt(surface, 70, 11, gdi::TextAlign::Left, font, colAxis, colDialogFace,
                       "Units:  0.001 inch"));
}

TEST_F(SignaturePicture, CrankAngleAxisAtThreeHundredCpm) {
    Draw(ViewOf(samples, 0, 300, kTwoVolts));
    const gdi::Font font = SystemFont();
    for (const auto& [x, label] : {std::pair{198, "-50"}, {360, "0"}, {521, "50"}}) {
        for (int y = 403; y < 405; ++y) EXPECT_EQ(At(x, y), colAxis) << x << "," << y;
        EXPECT_EQ(At(x, 405), colDialogFace) << "the tick ends at y0 + 4";
        EXPECT_EQ(At(x, 394), colAxis) << "grid from y0 - 6";
        EXPECT_EQ(At(x, 395), colPanel);
        EXPECT_TRUE(TextAt(surface, x, 407, gdi::TextAlign::Center, font, colAxis,
                           colDialogFace, label));
    }
    // Column 128 is where -40 ms would lie at this zoom.
    EXPECT_EQ(At(128, 403), colDialogFace) << "no tick where the time axis would put one";
    EXPECT_TRUE(TextAt(surface, 360, 425, gdi::TextAlign::Center, font, colAxis, colDialogFace,
                       "Crank Angle (degrees from Bottom Dead Centre)"));
}

TEST_F(SignaturePicture, TimeAxisWithoutSpeed) {
    const gdi::Font font = SystemFont();
    struct Case { int level; std::vector<std::pair<int, const char*>> ticks; };
    // Four zoom steps shorten the range from 100 ms to 6.2 ms, so the labels change while the
    // caption stays the same.
    const Case cases[] = {{0, {{128, "-40"}, {360, "0"}, {592, "40"}}},
                          {4, {{172, "-2"}, {360, "0"}, {547, "2"}}}};
    for (const Case& c : cases) {
        Draw(ViewOf(samples, c.level, NO_SPEED, kTwoVolts));
        for (const auto& [x, label] : c.ticks) {
            EXPECT_EQ(At(x, 404), colAxis) << c.level << " " << x;
            EXPECT_TRUE(TextAt(surface, x, 407, gdi::TextAlign::Center, font, colAxis,
                               colDialogFace, label))
                << c.level;
        }
        EXPECT_TRUE(TextAt(surface, 360, 425, gdi::TextAlign::Center, font, colAxis,
                           colDialogFace, "Time ( ms )"));
    }
}

TEST_F(SignaturePicture, TheCurveRunsFromEdgeToEdgeThroughThePeak) {
    // At level 4 the first index is 469, where the spike has sunk to 9830 x exp(-11.9), about 0.07
    // codes, and rounds to the baseline. The same edge pixels can therefore be checked at both
    // zooms.
    for (int level : {0, 4}) {
        Draw(ViewOf(samples, level, 300, kTwoVolts));
        EXPECT_EQ(At(360, 52), colTrace) << "index 500 on the peak's row, level " << level;
        EXPECT_EQ(At(70, 381), colTrace) << "first sample on the baseline, level " << level;
        EXPECT_EQ(At(649, 381), colTrace) << "last but one pixel, level " << level;
        EXPECT_EQ(At(361, 51), colPanel) << level;
    }
}

TEST_F(SignaturePicture, AFlatSignatureDrawsMidHeight) {
    samples.fill(kTwoVolts);
    Draw(ViewOf(samples, 0, 300, kTwoVolts));
    EXPECT_EQ(At(200, 217), colTrace);
    // Both reference lines share row 217 with the curve here. All 580 pixels from column 70 to 649
    // must still have the trace colour, so the curve has to be drawn over the dotted lines.
    EXPECT_EQ(display_test::CountInRect(surface, gdi::Rect{69, 33, 652, 402}, colTrace), 580)
        << "one row from x0 to x0 + w - 1";
}

TEST_F(SignaturePicture, ZoomEraseCoversThePlotItsNumbersAndCaptionsOnly) {
    // A colour that the erase does not use makes each pixel it leaves alone visible.
    surface.Fill(colTrace);
    EraseSignaturePlot(dc);
    // (x0 - 55, y0 - h - 2) to (x0 + w + 3, y0 + 22) with the null pen: 15..651, 32..420; the
    // unit caption's cell from row 11 and the axis caption's from row 425, on those columns.
    dc.SelectFont(SystemFont());
    // The metrics belong to the selected font, so the caption font has to be selected first; its
    // height sets how far down the erase reaches.
    const int cell = dc.GetTextMetrics().height;
    EXPECT_TRUE(AllInRect(surface, gdi::Rect{15, 11, 652, 425 + cell}, colDialogFace));
    // Each point lies just beyond one edge of the erased area. Erasing further right would run
    // into the window's buttons.
    for (auto [x, y] : {std::pair{14, 100}, {652, 100}, {652, 425}, {300, 10}, {300, 425 + cell}})
        EXPECT_EQ(At(x, y), colTrace) << x << "," << y;
}

TEST_F(SignaturePicture, DrawingAgainAfterTheEraseGivesTheSamePicture) {
    samples = RunningStroke(kTwoVolts, 3000);
    const SignatureView v = ViewOf(samples, 0, 300, kTwoVolts);
    Draw(v);
    // The whole surface is compared, so anything left over from the first drawing that the second
    // does not cover exactly would show, as would a frame or label that the erase removed and the
    // drawing did not restore.
    const std::vector<uint32_t> first = surface.Pixels();
    EraseSignaturePlot(dc);
    DrawSignature(dc, v);
    EXPECT_TRUE(surface.Pixels() == first) << "no caption drawn over itself";
}

}  // namespace
}  // namespace signature_test
