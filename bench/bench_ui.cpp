// The window system's costs: composing a full-screen frame, a present tick with nothing
// changed, a tick after a small draw or a stroke's draws through a live client DC, and
// building and ending a dialog from a template.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <span>

#include "platform/os/clock.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/ui.h"

namespace {

ui::DialogTemplate BenchTemplate() {
    using ui::Kind;
    ui::DialogTemplate t;
    t.caption = "Bench";
    t.cx = 288;
    t.cy = 150;
    t.pointSize = 14;
    for (int row = 0; row < 6; ++row) {
        const int y = 8 + row * 18;
        t.controls.push_back({-1, Kind::Label, "Label text", 8, y + 2, 60, 8, ui::kRight});
        t.controls.push_back({1000 + row, Kind::Edit, "123", 72, y, 40, 12, ui::kCenter});
        t.controls.push_back({1100 + row, Kind::PushButton, "+", 116, y, 17, 12, 0});
    }
    t.controls.push_back({2000, Kind::ListBox, "", 150, 8, 120, 60, ui::kSort});
    t.controls.push_back({IDOK, Kind::DefPushButton, "OK", 80, 128, 50, 14, 0});
    t.controls.push_back({IDCANCEL, Kind::PushButton, "Cancel", 150, 128, 50, 14, 0});
    return t;
}

class FullScreen : public CWnd {
protected:
    gdi::Color BackgroundColor() const override { return {255, 255, 80}; }
};

// A screen that wants every frame, so that composition and change detection run; like the
// real window, it offers its own pixels to be composed into.
class NullScreen : public backend::Backend {
public:
    std::string_view Name() const override { return "null"; }
    gdi::Size ScreenSize() const override { return {1920, 1080}; }
    bool HasInputSource() const override { return false; }
    bool WantsPresent() const override { return true; }
    void Present(const gdi::Surface&, std::span<const gdi::Rect>) override { ++frames; }
    std::optional<gdi::PixelView> WindowPixels() override { return window_.View(); }
    void PresentWindowPixels(std::span<const gdi::Rect>) override { ++frames; }
    bool PollEvent(backend::InputEvent&) override { return false; }
    void WaitEvent(int) override {}
    int64_t frames = 0;

private:
    gdi::Surface window_{1920, 1080};
};

void BM_ComposeFullScreen1080(benchmark::State& state) {
    ui::test::Session session({1920, 1080});
    FullScreen main;
    main.CreateEx(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, "Main", {0, 0, 1920, 1080},
                  nullptr);
    CDialog dlg(BenchTemplate(), &main);
    dlg.Create(&main);
    ui::test::Pump();
    for (auto _ : state) benchmark::DoNotOptimize(ui::CaptureScreen());
}
BENCHMARK(BM_ComposeFullScreen1080)->Unit(benchmark::kMillisecond);

// One frame of the live screen: a long-lived client DC changes a few pixels, 17 ms pass.
void BM_PresentLiveFrame1080(benchmark::State& state) {
    os::Clock::Use(os::ClockMode::Virtual);
    auto screen = std::make_unique<NullScreen>();
    NullScreen* counter = screen.get();
    ui::Start(std::move(screen));
    {
        FullScreen main;
        main.CreateEx(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, "Main", {0, 0, 1920, 1080},
                      nullptr);
        CClientDC dc(&main);
        int x = 0;
        for (auto _ : state) {
            dc.SetPixel(100 + (x++ % 500), 300, {0, 0, 255});
            ui::test::AdvanceMs(17);
        }
        state.counters["frames"] = static_cast<double>(counter->frames);
    }
    ui::Stop();
}
BENCHMARK(BM_PresentLiveFrame1080)->Unit(benchmark::kMicrosecond);

// The full-screen main window with its buttons and a live client DC, on a screen that wants
// every frame, for the tick benchmarks below.
class LiveScreen {
public:
    LiveScreen() {
        os::Clock::Use(os::ClockMode::Virtual);
        auto screen = std::make_unique<NullScreen>();
        counter_ = screen.get();
        ui::Start(std::move(screen));
        main_ = std::make_unique<CDialog>(BenchTemplate());
        main_->Create(nullptr);
        main_->MoveWindow(0, 0, 1920, 1080);
        dc_.emplace(main_.get());
        ui::test::AdvanceMs(50);
    }
    ~LiveScreen() {
        dc_.reset();
        main_.reset();
        ui::Stop();
    }
    CClientDC& Dc() { return *dc_; }
    int64_t Frames() const { return counter_->frames; }

    // One presentation tick: a frame's time passes and the message queue is looked at.
    static void Tick() {
        os::Clock::AdvanceUs(16667);
        MSG msg;
        PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    }

private:
    NullScreen* counter_ = nullptr;
    std::unique_ptr<CDialog> main_;
    std::optional<CClientDC> dc_;
};

void BM_PresentTickNothingChanged1080(benchmark::State& state) {
    LiveScreen live;
    const int64_t before = live.Frames();
    for (auto _ : state) LiveScreen::Tick();
    state.counters["frames"] = static_cast<double>(live.Frames() - before);
}
BENCHMARK(BM_PresentTickNothingChanged1080);

void BM_PresentTickAfterSmallDraw1080(benchmark::State& state) {
    LiveScreen live;
    const gdi::Brush brushes[] = {gdi::Brush::Solid({0, 0, 255}), gdi::Brush::Solid({0, 160, 0})};
    int i = 0;
    for (auto _ : state) {
        live.Dc().FillRect({600, 500, 604, 520}, brushes[i++ & 1]);
        LiveScreen::Tick();
    }
}
BENCHMARK(BM_PresentTickAfterSmallDraw1080)->Unit(benchmark::kMicrosecond);

// What one stroke draws on the live screen: two trace segments, a value tile and a gauge
// strip, far apart from each other.
void BM_PresentTickAfterStroke1080(benchmark::State& state) {
    LiveScreen live;
    gdi::Bitmap tile = gdi::Bitmap::Create(365, 83, {0, 0, 0});
    gdi::DC tileDC = gdi::DC::CreateCompatible(live.Dc());
    tileDC.SelectBitmap(tile);
    int x = 0;
    for (auto _ : state) {
        CClientDC& dc = live.Dc();
        const int at = 115 + (x++ % 1400);
        dc.MoveTo(at, 300);
        dc.LineTo(at + 2, 310 + x % 7);
        dc.MoveTo(at, 700);
        dc.LineTo(at + 2, 705 + x % 5);
        dc.BitBlt(115, 148, 365, 83, tileDC, 0, 0);
        dc.FillRect({1703, 500 + x % 50, 1830, 810}, gdi::Brush::Solid({0, 160, 0}));
        LiveScreen::Tick();
    }
}
BENCHMARK(BM_PresentTickAfterStroke1080)->Unit(benchmark::kMicrosecond);

class EndsAtOnce : public CDialog {
public:
    EndsAtOnce() : CDialog(BenchTemplate()) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        EndDialog(IDOK);
        return TRUE;
    }
};

void BM_DialogBuildAndEnd(benchmark::State& state) {
    ui::test::Session session({1920, 1080});
    for (auto _ : state) {
        EndsAtOnce dlg;
        benchmark::DoNotOptimize(dlg.DoModal());
    }
}
BENCHMARK(BM_DialogBuildAndEnd)->Unit(benchmark::kMillisecond);

}  // namespace
