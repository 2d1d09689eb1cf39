/*
 * Hands out the user-interface thread's messages from the state in Sys(): posted messages, raw
 * input, a quit flag and a time-sorted schedule. PeekMessage scans the posted list, then the quit
 * flag, and converts raw input only when neither answers; paint comes last. GetMessage alternates
 * it with WaitForInput, which lets time pass, while PumpWaiting stops once nothing is waiting.
 */
#include "platform/ui/message_queue.h"

#include <algorithm>

#include "platform/os/clock.h"
#include "platform/ui/dialog.h"
#include "platform/ui/internal.h"

using namespace ui::detail;

namespace {

bool InRange(UINT m, UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (m >= lo && m <= hi); }

// A null hwnd accepts every message; a top-level hwnd also accepts those of the windows inside it.
bool Matches(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
    if (hwnd && m.hwnd != hwnd && !(m.hwnd && m.hwnd->GetTopLevelParent() == hwnd)) return false;
    return InRange(m.message, lo, hi);
}

// True when the filter overlaps the key, mouse or pointer ranges. A filter for WM_PAINT alone
// leaves raw input unconverted.
bool InputWanted(UINT lo, UINT hi) {
    return (lo == 0 && hi == 0) || (lo <= WM_POINTERUP && hi >= WM_KEYDOWN) ||
           (lo <= WM_NCLBUTTONUP && hi >= WM_NCMOUSEMOVE);
}

int64_t NextDueUs() {
    const auto& q = Sys().schedule;
    return q.empty() ? INT64_MAX : q.front().atUs;
}

}  // namespace

namespace ui::detail {

void RunDueActions() {
    System& s = Sys();
    // The limit stops an action that keeps rescheduling itself for a time already due from holding
    // the pump forever.
    for (int guard = 0; guard < 100000; ++guard) {
        if (s.schedule.empty() || s.schedule.front().atUs > os::Clock::NowUs()) return;
        // Checked before each action, since the previous one may have posted a message or
        // invalidated a window.
        if (!s.posted.empty() || !s.input.empty() || FindPaintWindow(nullptr)) return;
        // Moved out and erased before the call, because the action may itself change the schedule.
        std::function<void()> action = std::move(s.schedule.front().fn);
        s.schedule.erase(s.schedule.begin());
        action();
    }
}

}  // namespace ui::detail

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT lo, UINT hi, UINT remove) {
    System& s = Sys();
    PumpBackend();
    RunDueActions();
    for (int guard = 0; guard < 1000000; ++guard) {
        for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
            if (!Matches(*it, hwnd, lo, hi)) continue;
            *msg = *it;
            if (remove & PM_REMOVE) s.posted.erase(it);
            return TRUE;
        }
        // Quit is a flag, seen only by callers that name no window, and it stays set until a call
        // with PM_REMOVE.
        if (s.quit && !hwnd && InRange(WM_QUIT, lo, hi)) {
            *msg =
                MSG{nullptr, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0, os::Clock::NowMs(), {}};
            if (remove & PM_REMOVE) s.quit = false;
            return TRUE;
        }
        if (s.input.empty() || !InputWanted(lo, hi)) break;
        // The loop then rescans the posted list, where the converted messages arrive.
        ConvertInput();
    }
    if (InRange(WM_PAINT, lo, hi)) {
        if (CWnd* w = FindPaintWindow(hwnd)) {
            *msg = MSG{w, WM_PAINT, 0, 0, os::Clock::NowMs(), {}};
            return TRUE;
        }
    }
    MaybePresent(false);
    return FALSE;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT lo, UINT hi) {
    for (;;) {
        if (PeekMessage(msg, hwnd, lo, hi, PM_REMOVE))
            return msg->message == WM_QUIT ? FALSE : TRUE;
        ui::WaitForInput();
    }
}

LRESULT DispatchMessage(const MSG* msg) {
    // A window may be gone by the time its message is taken; the message is then dropped.
    if (!msg->hwnd || !IsLive(msg->hwnd)) return 0;
    return msg->hwnd->SendMessage(msg->message, msg->wParam, msg->lParam);
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!hwnd) {
        Sys().posted.push_back(MSG{nullptr, message, wParam, lParam, os::Clock::NowMs(), {}});
        return TRUE;
    }
    return hwnd->PostMessage(message, wParam, lParam);
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return hwnd ? hwnd->SendMessage(message, wParam, lParam) : 0;
}

void PostQuitMessage(int exitCode) {
    Sys().quit = true;
    Sys().quitCode = exitCode;
}

namespace ui {

void ScheduleAtUs(int64_t atUs, std::function<void()> action) {
    System& s = Sys();
    Scheduled item{atUs, s.nextSeq++, std::move(action)};
    // Sorted by time, then by sequence number, so the front is the next one due and a new action
    // goes behind those with the same time.
    auto it = std::upper_bound(s.schedule.begin(), s.schedule.end(), item,
                               [](const Scheduled& a, const Scheduled& b) {
                                   return a.atUs != b.atUs ? a.atUs < b.atUs : a.seq < b.seq;
                               });
    s.schedule.insert(it, std::move(item));
}

void ClearSchedule() { Sys().schedule.clear(); }

bool PreTranslate(MSG& msg) {
    if (!msg.hwnd || !IsLive(msg.hwnd)) return false;
    if (msg.message < WM_KEYDOWN || msg.message > WM_CHAR) return false;
    auto* dlg = dynamic_cast<CDialog*>(msg.hwnd->GetTopLevelParent());
    return dlg && dlg->IsDialogMessage(&msg);
}

int PumpWaiting(int limit) {
    int n = 0;
    MSG msg;
    // Looking before taking leaves WM_QUIT in place. The limit also ends the loop when a window
    // never validates its paint region.
    while (n < limit && PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        if (msg.message == WM_QUIT) break;
        PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);
        ++n;
        if (!PreTranslate(msg)) DispatchMessage(&msg);
    }
    return n;
}

int64_t LastInputUs() { return Sys().lastInputUs; }

void WaitForInput() {
    System& s = Sys();
    MaybePresent(false);
    const int64_t now = os::Clock::NowUs();
    const int64_t due = NextDueUs();
    const bool virtualTime = os::Clock::Mode() == os::ClockMode::Virtual;
    if (s.backend->HasInputSource()) {
        // With nothing scheduled the wait is one frame, 16 ms, or 10 ms on the virtual clock.
        const int64_t untilDue = due == INT64_MAX ? 16667 : std::max<int64_t>(0, due - now);
        const int waitMs =
            static_cast<int>(std::min<int64_t>(virtualTime ? 10 : 16, untilDue / 1000));
        s.backend->WaitEvent(waitMs);
        // At least 1 us, so the clock moves even when an action is overdue.
        if (virtualTime) os::Clock::AdvanceUs(std::clamp<int64_t>(due - now, 1, 10000));
        return;
    }
    if (due == INT64_MAX) {
        Fatal("waiting for a message, but nothing is scheduled and the " +
              std::string(s.backend->Name()) + " backend has no input: the test would hang");
    }
    if (virtualTime) {
        os::Clock::AdvanceUs(std::clamp<int64_t>(due - now, 1, 10000));
    } else if (due > now) {
        // Rounds up to whole milliseconds, 1500 us to 2, so that the sleep does not fall short of
        // the due time.
        os::Clock::SleepMs((due - now + 999) / 1000);
    }
}

}  // namespace ui
