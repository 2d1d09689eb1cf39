// The graphics layer's hot paths: filling a full-HD surface, many short lines, many single
// pixels, and text in the system font as the live screen draws it.
#include <benchmark/benchmark.h>

#include "platform/gdi/gdi.h"

namespace {

void BM_GdiFillRect1920x1080(benchmark::State& state) {
    gdi::Surface surface(1920, 1080);
    gdi::DC dc(surface);
    const gdi::Brush brushes[] = {gdi::Brush::Solid(gdi::RGB(255, 255, 80)),
                                  gdi::Brush::Solid(gdi::RGB(0, 255, 255))};
    int i = 0;
    for (auto _ : state) {
        dc.FillRect(gdi::Rect{0, 0, 1920, 1080}, brushes[i++ & 1]);
        benchmark::DoNotOptimize(surface.Row(540)[960]);
    }
    state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(BM_GdiFillRect1920x1080);

// 10000 lines of 100 pixels each, in every direction, all on the surface.
void BM_GdiLines10000x100(benchmark::State& state) {
    gdi::Surface surface(1920, 1080);
    gdi::DC dc(surface);
    dc.SelectPen(gdi::Pen::Solid(1, gdi::RGB(0, 0, 255)));
    const int dx[] = {100, 100, 0, -100, -100, -100, 0, 100, 100, 37};
    const int dy[] = {0, 100, 100, 100, 0, -100, -100, -100, 63, 100};
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            const int x = 150 + (i * 37) % 1600, y = 150 + (i * 53) % 780;
            dc.MoveTo(x, y);
            dc.LineTo(x + dx[i % 10], y + dy[i % 10]);
        }
        benchmark::DoNotOptimize(surface.Row(540)[960]);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_GdiLines10000x100);

// A line across the whole int range costs what its visible part costs.
void BM_GdiHugeDiagonal(benchmark::State& state) {
    gdi::Surface surface(1920, 1080);
    gdi::DC dc(surface);
    for (auto _ : state) {
        dc.MoveTo(-2000000000, -2000000001);
        dc.LineTo(2000000000, 2000000000);
        benchmark::DoNotOptimize(surface.Row(540)[540]);
    }
}
BENCHMARK(BM_GdiHugeDiagonal);

// Many one-pixel calls all over the surface: each call's bookkeeping shows most here.
void BM_GdiSetPixel10000(benchmark::State& state) {
    gdi::Surface surface(1920, 1080);
    gdi::DC dc(surface);
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            dc.SetPixel((i * 397) % 1920, (i * 211) % 1080, gdi::RGB(0, 0, 255));
        }
        benchmark::DoNotOptimize(surface.Row(540)[960]);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_GdiSetPixel10000);

void BM_GdiTextOut1000(benchmark::State& state) {
    gdi::Surface surface(1920, 1080, gdi::RGB(255, 255, 80));
    gdi::DC dc(surface);
    dc.SetTextAlign(gdi::TextAlign::Center);
    dc.SetTextColor(gdi::RGB(100, 100, 100));
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            dc.TextOut(100 + (i * 71) % 1700, 20 + (i * 29) % 1040, "Dome Overtravel");
        }
        benchmark::DoNotOptimize(surface.Row(540)[960]);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_GdiTextOut1000);

}  // namespace
