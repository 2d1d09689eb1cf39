// The monitor's application object and its entry point.
#include <cstdio>
#include <string>

#include "app/main_dialog.h"
#include "platform/ui/app.h"
#include "platform/ui/system.h"
#include "resources/resources.h"

namespace {

class CMonitorApp : public CWinApp {
public:
    CMonitorApp() : CWinApp("Overtravel Monitor") {}

    // Runs the main window and ends: there is no message loop of the application's own.
    BOOL InitInstance() override {
        RegisterResources();
        CMainDlg dialog;
        m_pMainWnd = &dialog;
        dialog.DoModal();
        m_pMainWnd = nullptr;
        return FALSE;
    }
};

}  // namespace

int main() {
    const std::string error = ui::StartFromEnvironment();
    if (!error.empty()) {
        std::fprintf(stderr,
                     "overtravel: no display to show the monitor on (%s); to look at a recording "
                     "without one, use overtravel-replay --png FILE RECORDING\n",
                     error.c_str());
        return 2;
    }
    CMonitorApp app;
    return ui::RunApplication(app);
}
