// Presentation by damage: what reaches the screen after drawing through a live DC, after moves,
// shows, hides and restacking, and that nothing does while nothing changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string_view>
#include <vector>

#include "platform/os/clock.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/ui.h"

namespace {

constexpr gdi::Color kRed{255, 0, 0};
constexpr gdi::Color kBlue{0, 0, 255};
constexpr gdi::Color kGreen{0, 160, 0};

// A window painted in one colour: top-level with a caption, or a child control.
class Plain : public CWnd {
public:
    explicit Plain(gdi::Color c = kRed) : colour(c) {}
    gdi::Color colour;

    BOOL Make(const CRect& r, DWORD extra = WS_VISIBLE) {
        return CreateEx(WS_POPUP | WS_CAPTION | WS_SYSMENU | extra, "Plain", r, nullptr);
    }
    BOOL MakeChild(CWnd* parent, const CRect& r) {
        return CreateEx(WS_CHILD | WS_VISIBLE, "", r, parent, 100);
    }
    const ui::MessageMap* GetMessageMap() const override {
        static const ui::MessageMap map{ui::OnMessage(WM_PAINT, &Plain::Paint)};
        return &map;
    }

private:
    void Paint() {
        CPaintDC dc(this);
        CRect r;
        GetClientRect(&r);
        dc.FillRect(r, gdi::Brush::Solid(colour));
    }
};

CRect ClientOnScreen(const CWnd& w) {
    CRect r;
    w.GetClientRect(&r);
    w.ClientToScreen(&r);
    return r;
}

CRect Shifted(CRect r, const CRect& by) {
    return {r.left + by.left, r.top + by.top, r.right + by.left, r.bottom + by.top};
}

std::vector<gdi::Rect> Sorted(std::vector<gdi::Rect> v) {
    std::sort(v.begin(), v.end(), [](const gdi::Rect& a, const gdi::Rect& b) {
        return a.left != b.left ? a.left < b.left : a.top < b.top;
    });
    return v;
}

testing::AssertionResult SameImage(const gdi::Surface& got, const gdi::Surface& want) {
    if (got.Width() != want.Width() || got.Height() != want.Height())
        return testing::AssertionFailure() << "sizes differ";
    for (int y = 0; y < got.Height(); ++y) {
        for (int x = 0; x < got.Width(); ++x) {
            if (got.Pixel(x, y) == want.Pixel(x, y)) continue;
            const gdi::Color g = got.Pixel(x, y), w = want.Pixel(x, y);
            std::ostringstream out;
            out << "first difference at (" << x << ", " << y << "): shown (" << int{g.r} << ','
                << int{g.g} << ',' << int{g.b} << "), composed (" << int{w.r} << ',' << int{w.g}
                << ',' << int{w.b} << ')';
            return testing::AssertionFailure() << out.str();
        }
    }
    return testing::AssertionSuccess();
}

// A 640 x 480 screen that wants every frame and logs what it is handed, on the virtual clock.
class Presenting : public ::testing::Test {
protected:
    std::shared_ptr<backend::PresentLog> log = std::make_shared<backend::PresentLog>();
    ui::test::Session session{{640, 480}, log};

    // Lets a few frames' time pass; returns how many presentations that made.
    int64_t Frames(int64_t ms = 20) {
        const int64_t before = log->presents;
        ui::test::AdvanceMs(ms);
        return log->presents - before;
    }
};

TEST_F(Presenting, AtMostSixtyTimesASecondAndOnlyWhenSomethingChanged) {
    Plain w;
    w.Make({0, 0, 640, 480});
    CClientDC dc(&w);  // a DC that lives on, as the run loop's does
    ui::test::Pump();
    EXPECT_EQ(log->presents, 1);
    for (int i = 0; i < 10; ++i) {
        dc.SetPixel(10 + i, 100, kBlue);
        ui::test::AdvanceMs(1);
    }
    EXPECT_EQ(log->presents, 1);  // 10 ms: too soon for another frame
    ui::test::AdvanceMs(10);
    EXPECT_EQ(log->presents, 2);
    const CRect c = ClientOnScreen(w);
    EXPECT_EQ(log->last,
              (std::vector<gdi::Rect>{{c.left + 10, c.top + 100, c.left + 20, c.top + 101}}));
    ui::test::AdvanceMs(100);
    EXPECT_EQ(log->presents, 2);  // nothing changed
}

TEST_F(Presenting, ALiveDCDrawPresentsExactlyTheRectangleItChanged) {
    Plain w;
    w.Make({20, 10, 620, 470});
    CClientDC dc(&w);
    Frames(50);
    const CRect c = ClientOnScreen(w);
    const int64_t pixels = log->pixels;
    dc.FillRect({100, 50, 130, 70}, gdi::Brush::Solid(kBlue));
    EXPECT_EQ(Frames(), 1);
    EXPECT_EQ(log->last, (std::vector<gdi::Rect>{Shifted({100, 50, 130, 70}, c)}));
    EXPECT_EQ(log->pixels - pixels, 30 * 20);
    EXPECT_EQ(log->shown.Pixel(c.left + 129, c.top + 69), kBlue);

    // Changes far apart go as rectangles of their own, not as the area between them.
    dc.FillRect({10, 10, 60, 30}, gdi::Brush::Solid(kBlue));
    dc.FillRect({500, 300, 510, 400}, gdi::Brush::Solid(kGreen));
    EXPECT_EQ(Frames(), 1);
    EXPECT_EQ(Sorted(log->last), (std::vector<gdi::Rect>{Shifted({10, 10, 60, 30}, c),
                                                         Shifted({500, 300, 510, 400}, c)}));
}

// Pixels written behind the window system's back are not dirty, so they show only if it
// composed anyway: it must not, however long a live DC stays.
TEST_F(Presenting, NothingIsComposedOrPresentedWhileNothingChanges) {
    Plain w;
    w.Make({0, 0, 640, 480});
    CClientDC dc(&w);
    dc.FillRect({5, 5, 10, 10}, gdi::Brush::Solid(kBlue));
    Frames(50);
    const int64_t presents = log->presents;
    w.ClientSurface().Row(200)[300] = gdi::Surface::Pack(kGreen);
    ui::test::AdvanceMs(2000);
    EXPECT_EQ(log->presents, presents);
    const CRect c = ClientOnScreen(w);
    EXPECT_EQ(log->shown.Pixel(c.left + 300, c.top + 200), kRed);
}

TEST_F(Presenting, DrawingAllHiddenUnderAWindowAbovePresentsNothing) {
    Plain main, above(kBlue);
    main.Make({0, 0, 640, 480});
    above.Make({100, 100, 400, 300});
    above.SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    CClientDC dc(&main);
    Frames(50);
    CRect under{150, 150, 200, 200};
    main.ScreenToClient(&under);
    dc.FillRect(under, gdi::Brush::Solid(kGreen));
    EXPECT_EQ(Frames(), 0);
    CRect across{50, 150, 200, 200};  // sticks out to the left
    main.ScreenToClient(&across);
    dc.FillRect(across, gdi::Brush::Solid(kGreen));
    EXPECT_EQ(Frames(), 1);
    EXPECT_TRUE(SameImage(log->shown, ui::CaptureScreen()));
}

TEST_F(Presenting, AHiddenWindowsDrawingShowsWithTheWindow) {
    Plain main, later(kBlue);
    main.Make({0, 0, 640, 480});
    later.Make({100, 100, 300, 200}, 0);
    Frames(50);
    {
        CClientDC dc(&later);
        dc.FillRect({0, 0, 20, 20}, gdi::Brush::Solid(kGreen));
    }
    EXPECT_EQ(Frames(), 0);
    later.ShowWindow(SW_SHOW);
    EXPECT_EQ(Frames(), 1);
    // The window, and the main window's caption, which turned inactive.
    const int captionBottom = ClientOnScreen(main).top;
    EXPECT_EQ(Sorted(log->last),
              (std::vector<gdi::Rect>{{0, 0, 640, captionBottom}, {100, 100, 300, 200}}));
    EXPECT_TRUE(SameImage(log->shown, ui::CaptureScreen()));
}

TEST_F(Presenting, AnExposeHandsOverTheWholeScreen) {
    Plain w;
    w.Make({0, 0, 300, 200});
    Frames(50);
    ui::test::Inject({backend::InputEvent::Kind::Expose, {}, 0, 0, 0, {}});
    EXPECT_EQ(Frames(), 1);
    EXPECT_EQ(log->last, (std::vector<gdi::Rect>{{0, 0, 640, 480}}));
}

// A window of the screen's size that offers its own pixels to be composed into, with rows
// longer than the screen's as a real window's may be. It can refuse them, as a scaled window
// does, and is then handed a composed screen. Either way it keeps the picture it shows.
class OwnPixels final : public backend::Backend {
public:
    static constexpr int kPad = 7;
    static constexpr uint32_t kUntouched = 0xABCDEF;

    explicit OwnPixels(gdi::Size size)
        : size_(size), pixels_(static_cast<size_t>(size.cx + kPad) * size.cy, kUntouched) {}
    std::string_view Name() const override { return "own pixels"; }
    gdi::Size ScreenSize() const override { return size_; }
    bool HasInputSource() const override { return false; }
    bool WantsPresent() const override { return true; }
    std::optional<gdi::PixelView> WindowPixels() override {
        if (refuse) return std::nullopt;
        return gdi::PixelView{pixels_.data(), size_.cx, size_.cy, size_.cx + kPad};
    }
    void PresentWindowPixels(std::span<const gdi::Rect>) override { ++composedInPlace; }
    void Present(const gdi::Surface& screen, std::span<const gdi::Rect> changed) override {
        ++handedAScreen;
        for (const gdi::Rect& r : changed) {
            for (int y = r.top; y < r.bottom; ++y)
                std::copy(screen.Row(y) + r.left, screen.Row(y) + r.right, Row(y) + r.left);
        }
    }
    bool PollEvent(backend::InputEvent&) override { return false; }
    void WaitEvent(int) override {}

    gdi::Surface Shown() {
        gdi::Surface out(size_.cx, size_.cy);
        for (int y = 0; y < size_.cy; ++y) std::copy(Row(y), Row(y) + size_.cx, out.Row(y));
        return out;
    }
    bool PaddingUntouched() {
        for (int y = 0; y < size_.cy; ++y) {
            if (std::any_of(Row(y) + size_.cx, Row(y) + size_.cx + kPad,
                            [](uint32_t p) { return p != kUntouched; }))
                return false;
        }
        return true;
    }

    bool refuse = false;
    int composedInPlace = 0;
    int handedAScreen = 0;

private:
    uint32_t* Row(int y) { return pixels_.data() + static_cast<size_t>(y) * (size_.cx + kPad); }

    gdi::Size size_;
    std::vector<uint32_t> pixels_;
};

// How the screen reaches the backend: handed over composed (the offscreen log), composed
// straight into the window's own pixels, or one and the other in turns.
enum class Reaching { HandedOver, InThePixels, InTurns };

class AddingUp : public Presenting, public ::testing::WithParamInterface<Reaching> {};

// After each step the screen built from the presented rectangles alone must be the screen
// composed afresh: every kind of change damages what it changed.
TEST_P(AddingUp, WhatIsPresentedAddsUpToTheScreen) {
    OwnPixels* own = nullptr;
    if (GetParam() != Reaching::HandedOver) {
        auto b = std::make_unique<OwnPixels>(gdi::Size{640, 480});
        own = b.get();
        ui::Start(std::move(b));
    }
    const auto shown = [&] { return own ? own->Shown() : log->shown; };
    Plain main, other(kBlue), control(kGreen);
    main.Make({0, 0, 640, 480});
    control.MakeChild(&main, {40, 40, 140, 80});
    other.Make({100, 100, 300, 250});
    CClientDC dc(&main);
    const gdi::Brush ink = gdi::Brush::Solid({200, 200, 0});
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"draw through the live DC", [&] { dc.FillRect({300, 300, 340, 320}, ink); }},
        {"draw under the control", [&] { dc.FillRect({0, 0, 100, 60}, ink); }},
        {"draw on the control", [&] { CClientDC(&control).FillRect({0, 0, 10, 10}, ink); }},
        {"move a window", [&] { other.MoveWindow(250, 150, 200, 150); }},
        {"resize it", [&] { other.MoveWindow(250, 150, 300, 250); }},
        {"rename it", [&] { other.SetWindowText("Renamed"); }},
        {"hide it", [&] { other.ShowWindow(SW_HIDE); }},
        {"show it", [&] { other.ShowWindow(SW_SHOW); }},
        {"bring the main window up", [&] {
             main.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
         }},
        {"move the control", [&] { control.MoveWindow(200, 20, 100, 40); }},
        {"close a window", [&] { other.DestroyWindow(); }},
    };
    Frames(50);
    ASSERT_TRUE(SameImage(shown(), ui::CaptureScreen()));
    for (const Step& step : steps) {
        if (own && GetParam() == Reaching::InTurns) own->refuse = !own->refuse;
        step.act();
        Frames(50);
        EXPECT_TRUE(SameImage(shown(), ui::CaptureScreen())) << "after: " << step.what;
    }
    if (!own) return;
    EXPECT_TRUE(own->PaddingUntouched()) << "nothing is written beyond a row's pixels";
    EXPECT_GT(own->composedInPlace, 0);
    if (GetParam() == Reaching::InThePixels) {
        EXPECT_EQ(own->handedAScreen, 0);
    } else {
        EXPECT_GT(own->handedAScreen, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, AddingUp,
                         ::testing::Values(Reaching::HandedOver, Reaching::InThePixels,
                                           Reaching::InTurns),
                         [](const auto& row) {
                             switch (row.param) {
                                 case Reaching::HandedOver: return std::string("HandedOver");
                                 case Reaching::InThePixels: return std::string("InThePixels");
                                 case Reaching::InTurns: break;
                             }
                             return std::string("InTurns");
                         });

// Counts how often the window system asks whether presenting is wanted.
class AskCounting final : public backend::Forwarding {
public:
    using Forwarding::Forwarding;
    bool WantsPresent() const override {
        ++asks;
        return Forwarding::WantsPresent();
    }

    mutable int asks = 0;
};

// Whether a backend wants frames holds for its life: it is asked once, not on every turn.
TEST_F(Presenting, TheBackendIsAskedOnceWhetherItWantsFrames) {
    auto counting = std::make_unique<AskCounting>(backend::CreateOffscreen({640, 480}, log));
    const AskCounting& asked = *counting;
    ui::Start(std::move(counting));
    Plain w;
    w.Make({0, 0, 640, 480});
    CClientDC dc(&w);
    for (int i = 0; i < 50; ++i) {
        dc.SetPixel(i, 10, kBlue);
        ui::test::AdvanceMs(10);
    }
    EXPECT_EQ(asked.asks, 1);
    EXPECT_GE(log->presents, 25) << "it still presents every frame that changed";
}

}  // namespace
