// Driving the window system in tests: a headless screen on the virtual clock, input by control
// id or by point, actions at virtual instants, and the screen's pixels.
//
//   ui::test::Session session;                 // offscreen 1024 x 768, virtual clock
//   ui::test::Script()
//       .Click(IDC_NAME).Type("North")
//       .Wait(50).PressKey(VK_RETURN);
//   EXPECT_EQ(dlg.DoModal(), IDOK);
//
// Input is queued and taken by the message pump like real input; a scheduled action runs once
// its instant has passed and nothing else is waiting, so each step sees what the steps before
// it did.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/backend/backend.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/winapi.h"

class CDialog;

namespace ui::test {

// 2026-12-17 06:00:00 UTC: the wall time a session's virtual clock starts at.
inline constexpr int64_t kSessionWallStartUs = 1'797'487'200'000'000;

// The window system on an offscreen screen, the clock virtual and at 0, for one test.
class Session {
public:
    explicit Session(gdi::Size screen = backend::kDefaultOffscreenSize);
    // The same on a screen that wants every frame and logs what it is handed.
    Session(gdi::Size screen, std::shared_ptr<backend::PresentLog> log);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
};

// Raw input, as a person at the screen would give it.
void Inject(const backend::InputEvent& event);
void ClickAt(gdi::Point screen);
void Tap(gdi::Point screen);
void Type(std::string_view text);
void PressKey(int vk, unsigned modifiers = 0);

// The active window and the control with that id in it. Null when there is none.
CWnd* ActiveWindow();
CWnd* Control(int id);
// Clicks the middle of a visible control of the active window. False when there is none.
bool Click(int id);
bool TapControl(int id);
gdi::Point CentreOf(const CWnd& w);
gdi::Point CentreOf(const CRect& r);
// The middle of a top-level window's close box and of its caption icon (the system menu).
gdi::Point CloseBoxOf(const CWnd& top);
gdi::Point SystemMenuOf(const CWnd& top);
// The middle of a row of the open system menu.
gdi::Point SystemMenuRow(int row);
// The text of the first label of the active window (a message box's message).
std::string ActiveMessage();
// The middle of the open on-screen keyboard's key with that label ("n" or "N", "Shift").
// Ends the test with a message when the keyboard is closed or has no such key.
gdi::Point OnScreenKey(std::string_view label);

// Actions at virtual instants (milliseconds of the program clock).
void At(int64_t ms, std::function<void()> action);
void After(int64_t ms, std::function<void()> action);
// Lets time pass in steps of at most 10 ms, dispatching what waits after each step.
void AdvanceMs(int64_t ms);
// Dispatches everything that waits now.
void Pump();

// A sequence of steps, each scheduled after the one before; Wait moves the next steps later.
class Script {
public:
    Script();
    Script& Wait(int64_t ms);
    Script& Do(std::function<void()> action);
    Script& Click(int id);
    Script& ClickAt(gdi::Point p);
    Script& Tap(gdi::Point p);
    // Taps an on-screen keyboard key, found when the step runs.
    Script& TapKey(std::string label);
    Script& Type(std::string text);
    Script& PressKey(int vk, unsigned modifiers = 0);

private:
    int64_t atMs_;
};

// Where tests write images: $OVERTRAVEL_TEST_OUT (or the working folder) / name.
std::string OutputPath(std::string_view name);
[[nodiscard]] bool SaveScreen(std::string_view name);
[[nodiscard]] bool SaveWindow(const CWnd& w, std::string_view name);

}  // namespace ui::test
