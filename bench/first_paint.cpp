// The monitor's first paint in a real window: the monitor exactly as `overtravel` starts it
// (the environment chooses the window), with its screen watched. Prints the CLOCK_REALTIME
// nanoseconds when the first picture has gone to the display and ends;
// scripts/measure-monitor.sh subtracts the moment it started the program.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>

#include "app/main_dialog.h"
#include "platform/backend/backend.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/app.h"
#include "platform/ui/system.h"
#include "resources/resources.h"

namespace {

class FirstPresent final : public backend::Forwarding {
public:
    using Forwarding::Forwarding;
    void Present(const gdi::Surface& screen, std::span<const gdi::Rect> changed) override {
        Forwarding::Present(screen, changed);
        Shown();
    }
    void PresentWindowPixels(std::span<const gdi::Rect> changed) override {
        Forwarding::PresentWindowPixels(changed);
        Shown();
    }

private:
    [[noreturn]] static void Shown() {
        timespec t{};
        clock_gettime(CLOCK_REALTIME, &t);
        std::printf("%lld\n", static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec);
        std::fflush(stdout);
        std::_Exit(0);
    }
};

}  // namespace

int main() {
    gdi::PrepareFonts();
    const backend::OptionsResult o = backend::OptionsFromEnvironment();
    backend::CreateResult r = o.error.empty() ? backend::Create(o.options) : backend::CreateResult{};
    if (!r.backend) {
        std::fprintf(stderr, "first-paint: %s\n", (o.error + r.error).c_str());
        return 1;
    }
    ui::Start(std::make_unique<FirstPresent>(std::move(r.backend)));
    CWinApp app("Overtravel Monitor");
    RegisterResources();
    CMainDlg dialog;
    dialog.DoModal();
    std::fprintf(stderr, "first-paint: the monitor ended before it showed anything\n");
    return 1;
}
