/*
 * Runs the application from start to exit code. RunApplication starts the window system if needed,
 * records the application object and calls InitInstance, whose result picks either the message
 * loop or ExitInstance at once; Stop comes last on both paths. The loop does idle work while the
 * queue is empty, then pumps one message at a time until WM_QUIT.
 */
#include "platform/ui/app.h"

#include <cstdio>

#include "platform/ui/internal.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/system.h"

namespace {
CWinApp* g_app = nullptr;
}

CWinApp::CWinApp(const char* appName) : m_pszAppName(appName ? appName : "Application") {
    g_app = this;
}

CWinApp::~CWinApp() {
    if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::OnIdle(LONG count) {
    if (count == 0 && ui::detail::Ready()) {
        ui::detail::MaybePresent(false);
        return TRUE;
    }
    return FALSE;
}

BOOL CWinApp::PumpMessage() {
    MSG msg;
    if (!GetMessage(&msg, nullptr, 0, 0)) {
        exitCode_ = static_cast<int>(msg.wParam);
        return FALSE;
    }
    if (!ui::PreTranslate(msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return TRUE;
}

int CWinApp::Run() {
    for (;;) {
        MSG msg;
        LONG idle = 0;
        // PM_NOREMOVE leaves the message for PumpMessage to take. On an empty queue OnIdle(0) may
        // present and OnIdle(1) returns FALSE, so PumpMessage then waits.
        while (!PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE) && idle < 1000 && OnIdle(idle))
            ++idle;
        if (!PumpMessage()) return ExitInstance();
    }
}

HICON CWinApp::LoadIcon(int id) const { return ::LoadIcon(id); }

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

namespace ui {

int RunApplication(CWinApp& app) {
    if (!Started()) {
        const std::string error = StartFromEnvironment();
        if (!error.empty()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    detail::Sys().app = &app;
    const int code = app.InitInstance() ? app.Run() : app.ExitInstance();
    Stop();
    return code;
}

}  // namespace ui
