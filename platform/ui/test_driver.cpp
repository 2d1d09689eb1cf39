/*
 * Plays the user for tests: input events are appended to the window system's queue, and time moves
 * only on a virtual clock. Queuing an event does not handle it; that takes Pump, AdvanceMs or
 * another running message loop. A Session has to exist first, since it sets the clock and starts
 * the offscreen backend. Script builds on the same functions but schedules them for later times,
 * so a test can lay out its steps before the windows they act on are open.
 */
#include "platform/ui/test_driver.h"

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "platform/os/clock.h"
#include "platform/ui/internal.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/on_screen_keyboard.h"
#include "platform/ui/style.h"
#include "platform/ui/system.h"

namespace ui::test {

using backend::InputEvent;
using Kind = InputEvent::Kind;

Session::Session(gdi::Size screen) : Session(screen, nullptr) {}

// The clock is switched to virtual and given its start before the window system starts, so that
// nothing in it begins on real time.
Session::Session(gdi::Size screen, std::shared_ptr<backend::PresentLog> log) {
    os::Clock::Use(os::ClockMode::Virtual);
    // The same wall time at every run, so that times on the screen (the state line's) draw the
    // same pixels each time.
    os::Clock::SetVirtualWallStartUs(kSessionWallStartUs);
    ui::Start(backend::CreateOffscreen(screen, std::move(log)));
}

Session::~Session() { ui::Stop(); }

void Inject(const InputEvent& event) { detail::Sys().input.push_back(event); }

// Press and release are queued together at one point, with no time passing between them.
void ClickAt(gdi::Point p) {
    Inject({Kind::MouseDown, p, 0, 0, 0, {}});
    Inject({Kind::MouseUp, p, 0, 0, 0, {}});
}

void Tap(gdi::Point p) {
    Inject({Kind::TouchDown, p, 0, 0, 0, {}});
    Inject({Kind::TouchUp, p, 0, 0, 0, {}});
}

// The whole text travels as one event, without key presses for its characters; use PressKey where
// key handling is under test.
void Type(std::string_view text) { Inject({Kind::Text, {}, 0, 0, 0, std::string(text)}); }

void PressKey(int vk, unsigned modifiers) {
    Inject({Kind::KeyDown, {}, vk, modifiers, 0, {}});
    Inject({Kind::KeyUp, {}, vk, modifiers, 0, {}});
}

CWnd* ActiveWindow() { return CWnd::GetActiveWindow(); }

// Looks in the window active at the moment of the call, so pump pending input first if it opens or
// closes a dialog.
CWnd* Control(int id) {
    CWnd* w = ActiveWindow();
    return w ? w->GetDlgItem(id) : nullptr;
}

gdi::Point CentreOf(const CWnd& w) {
    CRect r;
    w.GetWindowRect(&r);
    return {r.left + r.Width() / 2, r.top + r.Height() / 2};
}

gdi::Point CentreOf(const CRect& r) { return {r.left + r.Width() / 2, r.top + r.Height() / 2}; }

// The box is relative to the window's corner, so both offsets are added. A window at (100,50) with
// a close box {180, 4, 196, 20} gives (288,62).
gdi::Point CloseBoxOf(const CWnd& top) {
    const CRect r = detail::WindowScreenRect(&top);
    const CRect b = detail::CloseBoxRect(&top);
    return {r.left + b.left + b.Width() / 2, r.top + b.top + b.Height() / 2};
}

gdi::Point SystemMenuOf(const CWnd& top) {
    const CRect r = detail::WindowScreenRect(&top);
    const CRect b = detail::SysIconRect(&top);
    return {r.left + b.left + b.Width() / 2, r.top + b.top + b.Height() / 2};
}

gdi::Point SystemMenuRow(int row) { return CentreOf(detail::SystemMenuRowRect(row)); }

// Takes the first child that is transparent to hits and has text. An empty result means either no
// active window or no such child.
std::string ActiveMessage() {
    CWnd* w = ActiveWindow();
    if (!w) return {};
    for (CWnd* c : w->Children()) {
        if (detail::D(c).hitTransparent && !c->WindowText().empty())
            return style::StripMnemonic(c->WindowText());
    }
    return {};
}

// A missing keyboard and an unknown label both lead to an empty rectangle, and so to the same
// fatal error.
gdi::Point OnScreenKey(std::string_view label) {
    const OnScreenKeyboard* kb = OnScreenKeyboard::Current();
    const CRect r = kb ? kb->KeyScreenRect(label) : CRect{};
    if (r.IsEmpty())
        detail::Fatal("test: no on-screen keyboard key \"" + std::string(label) + "\"");
    return CentreOf(r);
}

// False means the control is missing or hidden and nothing was queued. True means only that the
// click was queued; whether the control is enabled is not checked.
bool Click(int id) {
    CWnd* c = Control(id);
    if (!c || !c->IsWindowVisible()) return false;
    ClickAt(CentreOf(*c));
    return true;
}

bool TapControl(int id) {
    CWnd* c = Control(id);
    if (!c || !c->IsWindowVisible()) return false;
    Tap(CentreOf(*c));
    return true;
}

// `ms` is a point on the clock, while After counts from now: After(50) called at 200 ms runs at
// 250 ms.
void At(int64_t ms, std::function<void()> action) {
    ui::ScheduleAtUs(ms * 1000, std::move(action));
}

void After(int64_t ms, std::function<void()> action) {
    ui::ScheduleAtUs(os::Clock::NowUs() + ms * 1000, std::move(action));
}

void Pump() { ui::PumpWaiting(); }

// Pending work runs first, at the current time. The clock then moves in steps of at most 10 ms
// with a pump after each, so 25 ms goes as 10, 10 and 5, and actions due on the way run near their
// time instead of all at the end.
void AdvanceMs(int64_t ms) {
    Pump();
    for (int64_t left = ms; left > 0;) {
        const int64_t step = std::min<int64_t>(left, 10);
        os::Clock::SleepMs(step);
        left -= step;
        Pump();
    }
}

// Times count from construction, and only Wait moves them on, without sleeping. Built at 0,
// Wait(100).Click(1).Wait(50).Type("x") clicks at 100 ms and types at 150 ms.
Script::Script() : atMs_(os::Clock::NowMs()) {}

Script& Script::Wait(int64_t ms) {
    atMs_ += ms;
    return *this;
}

Script& Script::Do(std::function<void()> action) {
    At(atMs_, std::move(action));
    return *this;
}

Script& Script::Click(int id) {
    // The control is looked up when the step runs, not when the script is built. Here a missing
    // control is fatal, where the free Click returns false.
    return Do([id] {
        if (!ui::test::Click(id)) {
            detail::Fatal("test script: the active window has no visible control " +
                          std::to_string(id));
        }
    });
}

Script& Script::ClickAt(gdi::Point p) {
    // The full name is needed because the member of the same name hides the free function.
    return Do([p] { ui::test::ClickAt(p); });
}
Script& Script::Tap(gdi::Point p) {
    return Do([p] { ui::test::Tap(p); });
}
Script& Script::TapKey(std::string label) {
    // The label is also resolved only when the step runs, so the keyboard need not be open while
    // the script is being built.
    return Do([l = std::move(label)] { ui::test::Tap(OnScreenKey(l)); });
}
Script& Script::Type(std::string text) {
    return Do([t = std::move(text)] { ui::test::Type(t); });
}
Script& Script::PressKey(int vk, unsigned modifiers) {
    return Do([=] { ui::test::PressKey(vk, modifiers); });
}

std::string OutputPath(std::string_view name) {
    const char* dir = std::getenv("OVERTRAVEL_TEST_OUT");
    std::filesystem::path p =
        dir && *dir ? std::filesystem::path(dir) : std::filesystem::current_path();
    std::error_code ec;
    // With the error code this does not throw; if the directory cannot be made, the failure shows
    // when the file is written.
    std::filesystem::create_directories(p, ec);
    return (p / std::string(name)).string();
}

bool SaveScreen(std::string_view name) { return ui::CaptureScreen().WritePng(OutputPath(name)); }

bool SaveWindow(const CWnd& w, std::string_view name) {
    return ui::CaptureWindow(w).WritePng(OutputPath(name));
}

}  // namespace ui::test
