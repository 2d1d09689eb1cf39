// Imitates the monitor's live loop in a real window and reports the processor time it takes.
//
// A full-screen modal dialog's first paint runs the loop: pump the waiting messages, idle,
// Sleep(10), and about every 200 ms draw a stroke's worth of small things through one
// long-lived client DC (two trace segments, a value tile, a gauge strip). After the given
// number of seconds it prints the loop's user + system time as a percentage of one core.
//
// Usage: ui_live_cpu [seconds]   (default 60; the OVERTRAVEL_* variables choose the screen)
#include <sys/resource.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>

#include "platform/os/clock.h"
#include "platform/ui/ui.h"

namespace {

// Milliseconds between strokes. It sets both the delay before the first stroke and the step from
// one due time to the next, so a 60 second run has room for about 300 strokes.
constexpr int64_t kStrokeMs = 200;

// Counts what reaches the real screen, so that the report says how much was presented.
class CountingScreen final : public backend::Forwarding {
public:
    using Forwarding::Forwarding;
    // Counts the changed rectangles and then passes the call on unchanged, so that the real screen
    // still does its full work while the loop is being measured.
    void Present(const gdi::Surface& screen, std::span<const gdi::Rect> changed) override {
        Count(changed);
        Forwarding::Present(screen, changed);
    }
    void PresentWindowPixels(std::span<const gdi::Rect> changed) override {
        Count(changed);
        Forwarding::PresentWindowPixels(changed);
    }

    int64_t presents = 0;
    int64_t pixels = 0;

private:
    // One call adds one present, even when the span is empty. Areas are summed per rectangle, so
    // pixels covered by two rectangles count twice. The width is widened to 64 bits before the
    // multiplication; a 1024 x 768 rectangle adds 786432.
    void Count(std::span<const gdi::Rect> changed) {
        ++presents;
        for (const gdi::Rect& r : changed) pixels += int64_t{r.Width()} * r.Height();
    }
};

// Returns the user plus system time, in microseconds, that the whole process has used since it
// started, with all its threads. A single reading therefore means little: RunLoop takes one before
// and one after and keeps the difference.
int64_t CpuUs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto us = [](const timeval& t) { return int64_t{t.tv_sec} * 1000000 + t.tv_usec; };
    return us(u.ru_utime) + us(u.ru_stime);
}

ui::DialogTemplate LiveTemplate() {
    using ui::Kind;
    ui::DialogTemplate t;
    t.caption = "Live";
    t.cx = 200;
    t.cy = 100;
    t.font = "Arial";
    t.pointSize = 12;
    // These positions hold only until OnInitDialog, which finds the three buttons by their ids and
    // moves them to fractions of the screen.
    t.controls = {{1001, Kind::PushButton, "Open/Save", 10, 80, 40, 14, ui::kNoTabStop},
                  {1002, Kind::PushButton, "Setup", 60, 80, 40, 14, ui::kNoTabStop},
                  {IDCANCEL, Kind::PushButton, "Close", 110, 80, 40, 14, ui::kNoTabStop}};
    return t;
}

struct Report {
    int64_t wallUs = 0;
    int64_t cpuUs = 0;
    int64_t strokes = 0;
};

class LiveDlg : public CDialog {
public:
    explicit LiveDlg(int64_t seconds) : CDialog(LiveTemplate()), seconds_(seconds) {}

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        const int w = GetSystemMetrics(SM_CXFULLSCREEN), h = GetSystemMetrics(SM_CYMAXIMIZED);
        SetWindowPos(&wndTopMost, 0, 0, w, h, SWP_SHOWWINDOW);
        const int ids[] = {1001, 1002, IDCANCEL};
        // The buttons start at 10, 24 and 38 percent of the width and are 12 percent wide, which
        // leaves gaps of 2 percent. At a width of 1024 the left edges are 102, 245 and 389. The
        // multiplication comes before the division, so that the integer arithmetic keeps its
        // precision.
        for (int i = 0; i < 3; ++i) {
            GetDlgItem(ids[i])->MoveWindow(w * (10 + 14 * i) / 100, h * 84 / 100, w * 12 / 100,
                                           h * 6 / 100);
        }
        return TRUE;
    }
    const ui::MessageMap* GetMessageMap() const override {
        static const ui::MessageMap map{ui::OnMessage(WM_PAINT, &LiveDlg::OnPaint)};
        return &map;
    }

    Report report;

private:
    void OnPaint() {
        CPaintDC dc(this);
        CRect r;
        GetClientRect(&r);
        dc.FillRect(r, gdi::Brush::Solid({255, 255, 80}));
        if (!firstPaint_) return;
        // The flag must be cleared before the loop starts, because the loop pumps messages and a
        // later WM_PAINT enters OnPaint again. That nested call then fills the background and
        // returns instead of starting a second loop.
        firstPaint_ = false;
        RunLoop();
        EndDialog(IDOK);
    }

    // Fills in the report's times only when the loop runs for its full length. When the pump
    // reports the end or the dialog is closed early, it returns with wallUs still 0, which main
    // takes as a failed run.
    void RunLoop() {
        CClientDC dc(this);
        Prepare(dc);
        // Both readings come after Prepare, so building the tile and clearing the panels are not
        // part of the measured time.
        const int64_t startUs = os::Clock::NowUs(), startCpu = CpuUs();
        int64_t nextStroke = startUs / 1000 + kStrokeMs;
        // Each turn sleeps 10 ms, so this bound is never what ends the loop.
        for (int64_t turn = 0; turn < seconds_ * 1000; ++turn) {
            MSG msg;
            // The peek leaves the message in the queue, because PumpMessage is what takes it out
            // and dispatches it. Removing it here would lose it.
            while (PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
                if (!AfxGetApp()->PumpMessage()) return;
            }
            if (IsEnded()) return;
            // OnIdle returns nonzero while it wants another call, so it is called with 0, 1, 2 and
            // so on until it has no more idle work for this turn.
            for (LONG count = 0; AfxGetApp()->OnIdle(count); ++count) {
            }
            Sleep(10);
            const int64_t now = os::Clock::NowMs();
            if (now >= nextStroke) {
                DrawStroke(dc);
                // The due time advances by a fixed step and not from the current time, so small
                // delays do not add up. A stroke due at 1200 and drawn at 1207 is still followed
                // by one due at 1400.
                nextStroke += kStrokeMs;
            }
            if (now - startUs / 1000 >= seconds_ * 1000) break;
        }
        report.wallUs = os::Clock::NowUs() - startUs;
        report.cpuUs = CpuUs() - startCpu;
    }

    // The screen's parts at fractions of the client area, as the monitor places them.
    void Prepare(gdi::DC& dc) {
        // A client area of 1024 x 768 gives a chart from (61, 168) to (829, 414). The speed panel
        // shares its left and right edges, so one x position serves both traces.
        CRect c;
        GetClientRect(&c);
        const int w = c.Width(), h = c.Height();
        chart_ = {w * 6 / 100, h * 22 / 100, w * 81 / 100, h * 54 / 100};
        speed_ = {w * 6 / 100, h * 60 / 100, w * 81 / 100, h * 75 / 100};
        gauge_ = {w * 885 / 1000, h * 22 / 100, w * 955 / 1000, h * 75 / 100};
        valueAt_ = {w * 6 / 100, h * 137 / 1000};
        // The value tile is rendered once here and kept. DrawStroke only copies its pixels, so
        // text drawing is not part of a stroke's cost.
        tile_ = gdi::Bitmap::Create(w * 19 / 100, h * 77 / 1000, {0, 0, 0});
        gdi::DC tileDC(tile_);
        tileDC.SelectFont(gdi::Font::Create({"Arial", h * 6 / 100, gdi::FW_BOLD, false, false}));
        tileDC.SetTextColor({0, 255, 0});
        tileDC.TextOut(8, 4, "12.5 thou");
        const gdi::Brush white = gdi::Brush::Solid({255, 255, 255});
        dc.FillRect(chart_, white);
        dc.FillRect(speed_, white);
        dc.FillRect(gauge_, white);
        // The pen stays selected in the long-lived DC, and the line drawing in DrawStroke relies
        // on it.
        dc.SelectPen(gdi::Pen::Solid(1, {0, 0, 200}));
        traceX_ = chart_.left;
    }

    void DrawStroke(gdi::DC& dc) {
        const int64_t k = report.strokes++;
        // A segment is 2 pixels wide. When the next one would reach the right edge, both panels
        // are cleared and the traces start again at the left.
        if (traceX_ + 2 >= chart_.right) {
            dc.FillRect(chart_, gdi::Brush::Solid({255, 255, 255}));
            dc.FillRect(speed_, gdi::Brush::Solid({255, 255, 255}));
            traceX_ = chart_.left;
        }
        // The remainder keeps the heights inside the panel. With a chart 246 pixels high, k = 6
        // gives 222 and k = 7 gives 259 - 246 = 13. One stroke's end is the next one's start, so
        // the trace is continuous until it wraps.
        const int y0 = chart_.top + static_cast<int>((k * 37) % chart_.Height());
        const int y1 = chart_.top + static_cast<int>(((k + 1) * 37) % chart_.Height());
        dc.MoveTo(traceX_, y0);
        dc.LineTo(traceX_ + 2, y1);
        const int s0 = speed_.top + static_cast<int>((k * 11) % speed_.Height());
        dc.MoveTo(traceX_, s0);
        dc.LineTo(traceX_ + 2, speed_.top + static_cast<int>(((k + 1) * 11) % speed_.Height()));
        traceX_ += 2;
        gdi::DC tileDC = gdi::DC::CreateCompatible(dc);
        tileDC.SelectBitmap(tile_);
        const gdi::Size t = tile_.Dimensions();
        dc.BitBlt(valueAt_.x, valueAt_.y, t.cx, t.cy, tileDC, 0, 0);
        // The level is measured up from the bottom. In a gauge from 168 to 576, k = 10 lies 130
        // pixels up, at 446: white is filled above it and green below. At k = 0 the green part is
        // empty.
        const int level = gauge_.bottom - static_cast<int>((k * 13) % gauge_.Height());
        dc.FillRect({gauge_.left + 4, gauge_.top, gauge_.right - 4, level},
                    gdi::Brush::Solid({255, 255, 255}));
        dc.FillRect({gauge_.left + 4, level, gauge_.right - 4, gauge_.bottom},
                    gdi::Brush::Solid({0, 160, 0}));
    }

    int64_t seconds_;
    bool firstPaint_ = true;
    CRect chart_, speed_, gauge_;
    CPoint valueAt_;
    gdi::Bitmap tile_;
    int traceX_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    int64_t seconds = 60;
    if (argc > 1) {
        const std::string_view a = argv[1];
        const auto [end, ec] = std::from_chars(a.data(), a.data() + a.size(), seconds);
        // The number must use up the whole argument, so "12x" and an empty argument are refused
        // along with values outside 1 to 86400.
        if (ec != std::errc() || end != a.data() + a.size() || seconds < 1 || seconds > 86400) {
            std::fprintf(stderr, "usage: ui_live_cpu [seconds 1..86400]\n");
            return 2;
        }
    }
    os::Clock::Use(os::ClockMode::Real);
    const backend::OptionsResult o = backend::OptionsFromEnvironment();
    // An error in the options is carried in the same result type as a failure to create the
    // backend, so the one check below covers both.
    backend::CreateResult made = o.error.empty() ? backend::Create(o.options)
                                                 : backend::CreateResult{nullptr, o.error};
    if (!made.backend) {
        std::fprintf(stderr, "%s\n", made.error.c_str());
        return 1;
    }
    auto screen = std::make_unique<CountingScreen>(std::move(made.backend));
    // Ownership passes to ui::Start on the next line. This plain pointer is what still reaches the
    // counters, and they are read before ui::Stop.
    CountingScreen* counter = screen.get();
    ui::Start(std::move(screen));
    Report report;
    {
        CWinApp app("Live");
        LiveDlg dlg(seconds);
        app.m_pMainWnd = &dlg;
        dlg.DoModal();
        // The report is copied out because the dialog ends with this block. The block also makes
        // sure that the dialog and the application are destroyed before ui::Stop.
        report = dlg.report;
    }
    const int64_t presents = counter->presents, pixels = counter->pixels;
    const gdi::Size size = ui::ScreenSize();
    ui::Stop();
    if (report.wallUs <= 0) {
        std::fprintf(stderr, "the loop did not run\n");
        return 1;
    }
    // The wall time is known to be positive here, so the division is defined. For example, 600000
    // us of processor time in 60 s is 1.00 percent. Several busy threads could bring it above 100.
    const double percent = 100.0 * static_cast<double>(report.cpuUs) /
                           static_cast<double>(report.wallUs);
    std::printf("live loop %dx%d for %.1f s: %lld strokes drawn, %lld presents, "
                "%.1f Mpx presented\n",
                size.cx, size.cy, static_cast<double>(report.wallUs) / 1e6,
                static_cast<long long>(report.strokes), static_cast<long long>(presents),
                static_cast<double>(pixels) / 1e6);
    std::printf("cpu: %.2f %% of one core (%.3f s user + system)\n", percent,
                static_cast<double>(report.cpuUs) / 1e6);
    return 0;
}
