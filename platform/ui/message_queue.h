// The message queue of the one user-interface thread, with the familiar calls. Order of
// retrieval: posted messages (input is turned into posted messages as it is taken), then
// WM_QUIT, then WM_PAINT for a window with an invalid region. WM_PAINT stays waiting until
// BeginPaint validates the region.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/ui/winapi.h"

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Waits for a message; returns FALSE for WM_QUIT. See ui::WaitForInput for how it waits.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
LRESULT DispatchMessage(const MSG* msg);
// Characters arrive as WM_CHAR already; kept so the familiar loop reads as usual.
BOOL TranslateMessage(const MSG* msg);
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

namespace ui {

// Runs `action` from inside the message pump once the program clock has reached atUs and
// nothing else is waiting (no posted message, no input, no paint), as a user acts on what the
// screen shows. Actions due at the same instant run in the order they were scheduled.
void ScheduleAtUs(int64_t atUs, std::function<void()> action);
void ClearSchedule();

// The clock (os::Clock::NowUs) when the user last pressed, moved or typed anything; 0 before.
int64_t LastInputUs();

// Gives the dialog that holds msg.hwnd its keys (Tab, Enter, Escape, arrows). True when the
// message was used up.
bool PreTranslate(MSG& msg);

// Takes and dispatches every waiting message (dialog keys included), at most `limit`.
// Returns how many it dispatched; stops early at WM_QUIT, which it leaves for the caller.
int PumpWaiting(int limit = 100000);

// How a wait for a message passes:
// - real clock: the backend waits for input, at most until the next scheduled action;
// - virtual clock: the clock advances in steps of at most 10 ms (clock listeners run) up to the
//   next scheduled action;
// - no input source (offscreen) and nothing scheduled: nothing could ever arrive, and the
//   process ends with a message instead of hanging.
void WaitForInput();

}  // namespace ui
