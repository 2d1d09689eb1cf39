// CWinApp: the application object. The program derives from it, overrides InitInstance (which
// usually runs the main dialog modally and returns FALSE) and hands it to ui::RunApplication.
#pragma once

#include <string>

#include "platform/ui/icon.h"
#include "platform/ui/winapi.h"

class CWinApp {
public:
    explicit CWinApp(const char* appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return exitCode_; }
    // Idle processing, called with counts 0, 1, 2, ... until it returns FALSE. Count 0 brings
    // the screen up to date.
    virtual BOOL OnIdle(LONG count);
    // Takes one message (waiting for it) and dispatches it, dialog keys included. Returns FALSE
    // when the message was WM_QUIT.
    BOOL PumpMessage();
    // The message loop of an application whose InitInstance returned TRUE.
    virtual int Run();
    HICON LoadIcon(int id) const;

    CWnd* m_pMainWnd = nullptr;
    std::string m_pszAppName;

private:
    int exitCode_ = 0;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();

namespace ui {
// Starts the window system from the environment, runs the application and returns the
// process's exit code. When there is no screen it prints one line to stderr and returns 1.
int RunApplication(CWinApp& app);
}  // namespace ui
