// The monitor's application object and its entry point.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "acquisition/engine_screen.h"
#include "app/data_root.h"
#include "app/main_dialog.h"
#include "app/pin.h"
#include "platform/backend/backend.h"
#include "platform/gdi/gdi.h"
#include "platform/os/clock.h"
#include "platform/os/numeric.h"
#include "platform/ui/app.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/system.h"
#include "resources/resources.h"

namespace {

constexpr const char* kUsage =
    "usage: overtravel [--lock | --run-for SECONDS [--real-time | --pace N] | --set-pin]\n"
    "  --lock             lock the monitor for a kiosk, whatever monitor.cfg says: no single key\n"
    "                     or click ends it, and a PIN (when set) guards Setup, Delete Data, Close\n"
    "  --run-for SECONDS  run headless in virtual time for SECONDS (at most 86400) on the\n"
    "                     configured board, then close and print how many strokes were measured\n"
    "  --real-time        with --run-for: the clock runs as on the machine (a soak test, a plant\n"
    "                     of monitors on one broker)\n"
    "  --pace N           with --run-for: virtual time at most N times as fast as real time\n"
    "                     (N from 1 to 100000), for a demonstration or a watching test\n"
    "  --set-pin          set the PIN that guards Setup, Delete Data and Close (4 to 8 digits,\n"
    "                     asked twice); an empty entry removes it\n";

// Another monitor runs on the same data root.
constexpr int kExitAlreadyRunning = 3;

// A day of virtual time: far more than any check needs, and a bound on how long one runs.
constexpr double kMostRunForSeconds = 86400;
constexpr double kMostPace = 100000;

// Closes the window on top as its close box would, again every 100 ms until the main window
// has closed too: a dialog still open at the end (the missing board's, say) goes first.
void CloseFromTheTop(CWnd& mainWindow, int triesLeft) {
    CWnd* top = CWnd::GetActiveWindow();
    (top ? top : &mainWindow)->PostMessage(WM_CLOSE);
    if (triesLeft <= 1) return;
    ui::ScheduleAtUs(os::Clock::NowUs() + 100'000,
                     [&mainWindow, triesLeft] { CloseFromTheTop(mainWindow, triesLeft - 1); });
}

// Counts what the engine measured, for the headless run's closing line.
class StrokeCounter : public EngineObserver {
public:
    void StrokeRecorded(float, int32_t, int32_t) override { ++strokes; }
    long long strokes = 0;
};

class CMonitorApp : public CWinApp {
public:
    CMonitorApp(std::optional<int64_t> runForUs, bool lock)
        : CWinApp("Overtravel Monitor"), runForUs_(runForUs), lock_(lock) {}

    // Runs the main window and ends: there is no message loop of the application's own.
    BOOL InitInstance() override {
        RegisterResources();
        CMainDlg dialog;
        if (lock_) dialog.lockOverride = true;
        if (runForUs_) dialog.lockOverride = false;
        m_pMainWnd = &dialog;
        // A headless run ends as a user would end it: by the close box, which leaves the
        // outputs safe.
        if (runForUs_) ui::ScheduleAtUs(*runForUs_, [&dialog] { CloseFromTheTop(dialog, 50); });
        dialog.DoModal();
        ui::ClearSchedule();  // a close still due must not outlive the window it names
        m_pMainWnd = nullptr;
        return FALSE;
    }

private:
    std::optional<int64_t> runForUs_;
    bool lock_ = false;
};

int Usage(const char* problem) {
    std::fprintf(stderr, "overtravel: %s\n%s", problem, kUsage);
    return 2;
}

// Says so on standard error and, since a desktop user who started it from the icon sees no
// terminal, in a message box when there is a screen to show one on.
int RefuseSecondMonitor(const DataRootClaim& claim, bool headless) {
    const std::string text = DataRootInUseText(claim);
    std::fprintf(stderr, "overtravel: %s\n", text.c_str());
    if (!headless && ui::StartFromEnvironment().empty()) {
        ShowDataRootInUse(text);
        ui::Stop();
    }
    return kExitAlreadyRunning;
}

// The offscreen screen in virtual time; the screen size still comes from the environment.
std::string StartHeadless(bool realTime, double pace) {
    backend::OptionsResult o = backend::OptionsFromEnvironment();
    if (!o.error.empty()) return o.error;
    const gdi::Size size = o.options.size.cx > 0 ? o.options.size : backend::kDefaultOffscreenSize;
    if (!realTime) {
        os::Clock::Use(os::ClockMode::Virtual);
        os::Clock::SetVirtualPace(pace);
    }
    ui::Start(backend::CreateOffscreen(size));
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<double> runFor;
    bool setPin = false;
    bool lock = false;
    bool realTime = false;
    double pace = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--run-for") {
            char* end = nullptr;
            const char* value = i + 1 < argc ? argv[++i] : "";
            const double seconds = std::strtod(value, &end);
            if (end == value || *end != '\0' || !(seconds > 0) || seconds > kMostRunForSeconds)
                return Usage("--run-for takes a number of seconds above 0, at most 86400");
            runFor = seconds;
        } else if (arg == "--set-pin") {
            setPin = true;
        } else if (arg == "--lock") {
            lock = true;
        } else if (arg == "--real-time") {
            realTime = true;
        } else if (arg == "--pace") {
            char* end = nullptr;
            const char* value = i + 1 < argc ? argv[++i] : "";
            pace = std::strtod(value, &end);
            if (end == value || *end != '\0' || !(pace >= 1) || pace > kMostPace)
                return Usage("--pace takes a number from 1 to 100000");
        } else {
            return Usage(("unknown argument " + std::string(arg)).c_str());
        }
    }

    // The PIN lives in the configuration folder, not under the data root: it is set beside a
    // running monitor, with no display, and the monitor reads it afresh each time it asks.
    if (setPin) {
        if (runFor || lock) return Usage("--set-pin takes no other argument");
        return SetPinFromTerminal(STDIN_FILENO, stdout, stderr);
    }

    if (runFor && lock) return Usage("--lock is for a monitor on a screen, not a headless run");
    if (realTime && !runFor) return Usage("--real-time goes with --run-for");
    if (pace > 0 && (!runFor || realTime)) return Usage("--pace goes with --run-for, in virtual time");

    // Before anything is read or written.
    const DataRootClaim claim = ClaimDataRoot();
    if (claim.hold == DataRootHold::HeldByAnother)
        return RefuseSecondMonitor(claim, runFor.has_value());
    if (claim.hold == DataRootHold::Unguarded) {
        std::fprintf(stderr,
                     "overtravel: warning: %s; a second monitor started on the same folder "
                     "would not be refused\n",
                     claim.problem.c_str());
    }

    gdi::PrepareFonts();
    const std::string error = runFor ? StartHeadless(realTime, pace) : ui::StartFromEnvironment();
    if (!error.empty()) {
        std::fprintf(stderr,
                     "overtravel: no display to show the monitor on (%s); to look at a recording "
                     "without one, use overtravel-replay --png FILE RECORDING\n",
                     error.c_str());
        return 2;
    }
    StrokeCounter counter;
    SetObserver(&counter);
    std::optional<int64_t> runForUs;
    if (runFor) runForUs = num::TruncToInt64(*runFor * 1e6);
    CMonitorApp app(runForUs, lock);
    const int code = ui::RunApplication(app);
    SetObserver(nullptr);
    if (runFor) {
        std::printf("overtravel: %lld strokes measured in %g s of %s time\n", counter.strokes,
                    *runFor, realTime ? "real" : "virtual");
    }
    return code;
}
