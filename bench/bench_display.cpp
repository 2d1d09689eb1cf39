// The live display's full redraw at 1920 x 1080: the panels with their axes, then both traces
// over the whole chart window, as after a repaint or a change of the chart window.
#include <benchmark/benchmark.h>

#include <cmath>

#include "acquisition/engine.h"
#include "acquisition/run_state.h"
#include "display/charts.h"
#include "display/panels.h"
#include "layout/screen_layout.h"
#include "platform/gdi/gdi.h"
#include "settings/settings.h"

namespace {

// A window of `strokes` strokes from slot 0: overtravel wandering through the band with spikes
// above the chart, speed near 300 cpm with a gap now and then.
void FillWindow(int32_t strokes) {
    ResetEngineRecords();
    settings = Settings::Defaults();
    settings.maxStrokes = strokes;
    ComputeScreenLayout(1920, 1080);
    ComputeZeroOffset(settings.graphRangeMax);
    StrokeHistory& h = strokeHistory;
    for (int32_t i = 0; i < strokes; ++i) {
        h.overtravel[i] = 18.0f + 8.0f * static_cast<float>(std::sin(i * 0.01)) +
                          (i % 97 == 0 ? 60.0f : 0.0f);
        h.speed[i] = i % 401 == 0 ? NO_SPEED : 300 + (i * 7) % 11;
    }
    h.wrapped = strokes >= HISTORY_CAPACITY;
    h.writeIndex = static_cast<uint32_t>(strokes % HISTORY_CAPACITY);
    h.windowStart = 0;
    h.windowSize = strokes;
    runState.firstStrokePending = false;
}

void BM_DisplayFullRedraw1920x1080(benchmark::State& state) {
    FillWindow(static_cast<int32_t>(state.range(0)));
    gdi::Surface surface(1920, 1080, colBackground);
    gdi::DC dc(surface);
    dc.SelectFont(SystemFont());
    for (auto _ : state) {
        UpdatePanelState();  // the next plot redraws the window whole
        DrawPanels(dc);
        PlotTrends(dc);
        UpdatePlotState();
        benchmark::DoNotOptimize(surface.Row(540)[960]);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DisplayFullRedraw1920x1080)
    ->Arg(HISTORY_CAPACITY)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond);

}  // namespace
