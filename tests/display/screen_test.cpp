// The whole live screen after a run of strokes: checked at chosen points, compared with a full
// repaint, and written out as a picture to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "acquisition/stroke_analyzer.h"
#include "tests/display/display_fixture.h"

namespace display_test {
namespace {

class LiveRun : public ScreenFixture, public testing::WithParamInterface<ScreenSize> {
protected:
    void SetUp() override {
        StartScreen(GetParam().width, GetParam().height);
        FirstPaint();
        strokeAnalyzer.baseline = 32768 + 6554;  // 2.0 V at rest: in the gauge's band
    }

    // A shift of strokes: overtravel wandering around 18 thou with a few spikes, the speed
    // around 300 cpm, and one stop of the press partway.
    void RunStrokes(int count) {
        for (int i = 0; i < count; ++i) {
            float overtravel = 18.0f + 6.0f * static_cast<float>(std::sin(i * 0.37));
            int32_t speed = 300 + static_cast<int32_t>(8 * std::cos(i * 0.21));
            if (i == 23) overtravel = 36.0f;  // over spec
            if (i == 41) overtravel = 75.0f;  // beyond the chart
            if (i == 30) EnterNoStrokeState(true);
            if (i == 30) speed = NO_SPEED;
            Stroke(overtravel, speed);
        }
    }
};

TEST_P(LiveRun, ComposedScreenAfterAShift) {
    const int W = GetParam().width, H = GetParam().height;
    RunStrokes(60);
    std::ostringstream name;
    name << "display-" << W << 'x' << H << ".png";
    WritePicture(name.str());  // always, for anyone to look at

    const ScreenLayout& l = screenLayout;
    EXPECT_EQ(strokeHistory.windowSize, 101);  // grew after 51 strokes
    EXPECT_EQ(strokeHistory.windowCount, 60);
    // Both traces are on their charts and inside their clip bands.
    const ChartRect& ot = l.overtravelChart;
    const ChartRect& sp = l.speedChart;
    EXPECT_GT(CountInRect(S(), {ot.left, ot.Top() + 1, ot.left + ot.width + 1, ot.bottom - 1},
                          colTrace), 60);
    EXPECT_GT(CountInRect(S(), {sp.left, sp.Top() + 1, sp.left + sp.width + 1, sp.bottom - 1},
                          colTrace), 60);
    EXPECT_EQ(CountInRect(S(), {0, 0, W, ot.Top() + 1}, colTrace), 0);
    // The last value (within the tiles), the slot of the last alarm and a good sensor gap.
    const ChartRect& box = l.valueBox;
    EXPECT_EQ(At(box.left, box.Top() + 2), colPanel);
    EXPECT_GT(CountInRect(S(), {box.left, box.Top(), box.left + box.width, box.bottom},
                          colValueText), 20);
    const gdi::Point a = StatusSlotCorner(StatusSlot::A);
    const gdi::Point d = StatusSlotCorner(StatusSlot::D);
    EXPECT_EQ(At(a.x + 2, a.y + 2), colAlarm);  // Over Spec, held for 20 strokes from 41
    EXPECT_EQ(At(d.x + 2, d.y + 2), colGood);
    // The sensor bar stands at 2.0 V.
    const ChartRect& g = l.voltGauge;
    const int bar = GaugeY(CodeToVolts(strokeAnalyzer.baseline));
    EXPECT_EQ(At(g.left + g.width / 2, bar), colTrace);
    EXPECT_EQ(At(g.left + g.width / 2 + 1, bar - 1), colGood);
}

// What the run loop's full repaint draws must match what the strokes drew one by one, below the
// status strip and in the value box (the status slots are redrawn only when they change).
TEST_P(LiveRun, FullRepaintMatchesStrokeByStrokeDrawing) {
    const int W = GetParam().width, H = GetParam().height;
    RunStrokes(45);
    const gdi::Surface incremental = S();

    surface->Fill(colBackground);  // the paint handler
    ShowPanels();
    ShowTrends();
    panelState.sensorBarLevel = 0;
    ShowSensorVoltage(runState.lastSensorVolts);
    screen.ShowLastMeasurement(/*fresh=*/true);
    screen.ShowStateLine();

    const int strip = static_cast<int>(0.16 * H + 1) + 1;
    // ClearCharts wipes from 5 rows above the chart, which takes the protection banner's lowest
    // rows until the next full repaint draws it whole again.
    const ChartRect& ot = screenLayout.overtravelChart;
    const gdi::Rect banner{ot.left + ot.width - 218, ot.Top() - 23, ot.left + ot.width + 2,
                           ot.Top() - 3};
    // Its wipe also starts 30 pixels left of the charts, so the longest axis numbers reach
    // past it and get drawn twice, which antialiasing shows as a slightly heavier edge.
    const int wipeLeft = ot.left - 30;
    int differ = 0;
    for (int y = strip; y < H; ++y) {
        for (int x = wipeLeft; x < W; ++x) {
            if (banner.Contains(gdi::Point{x, y})) continue;
            if (incremental.Pixel(x, y) != At(x, y) && ++differ <= 8) {
                ADD_FAILURE() << "(" << x << "," << y << ") was "
                              << Describe(incremental.Pixel(x, y)) << ", repainted "
                              << Describe(At(x, y));
            }
        }
    }
    EXPECT_EQ(differ, 0);
    const ChartRect& box = screenLayout.valueBox;
    for (int y = box.Top(); y < box.bottom; ++y) {
        for (int x = box.left - 2; x < box.left + box.width + 3; ++x) {
            ASSERT_EQ(incremental.Pixel(x, y), At(x, y)) << "(" << x << "," << y << ")";
        }
    }
    if (differ != 0) {
        EXPECT_TRUE(incremental.WritePng((OutputFolder() / "repaint-before.png").string()));
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, LiveRun, testing::ValuesIn(kScreens),
                         [](const testing::TestParamInfo<ScreenSize>& row) {
                             return std::to_string(row.param.width) + "x" +
                                    std::to_string(row.param.height);
                         });

}  // namespace
}  // namespace display_test
