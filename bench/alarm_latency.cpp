// How long after a stroke's peak the bodymaker hears of its alarm: the whole monitor in real
// time on the simulated board, protection on, over-limit strokes. For each alarming stroke, the
// time from its peak sample to the write of ALARM_OUTPUT_BIT low, in samples of 0.1 ms counted
// by the board. Prints the distribution; run by hand:
//   build/release/bench/alarm-latency [STROKES]   (default 1000, so that p99 is not the
//                                                  second-largest value)
// Offscreen at 1920x1080 unless OVERTRAVEL_BACKEND is set, which puts the monitor in the real
// window the environment describes (scripts/measure-monitor.sh does so under Xvfb).
//
// `--raised` runs the loop at the raised priority of monitor.cfg's "priority = raised".
//
// The event log: `--log on` (the default, as the monitor runs), `--log off`, or `--log load`,
// which also posts 1000 strokes a second into it from the program's thread, in batches of ten
// every 10 ms, as a press far faster than any would. The process's CPU time over the run is
// printed too, the log's writer thread included.
#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <unistd.h>
#include <string>
#include <vector>

#include "acquisition/constants.h"
#include "acquisition/engine_screen.h"
#include "acquisition/run_state.h"
#include "app/main_dialog.h"
#include "eventlog/event_log.h"
#include "platform/backend/backend.h"
#include "platform/daq/device.h"
#include "platform/daq/simulator.h"
#include "platform/os/clock.h"
#include "platform/ui/app.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/system.h"
#include "resources/resources.h"

namespace {

class LatencyObserver : public EngineObserver {
public:
    explicit LatencyObserver(size_t wanted) : wanted_(wanted) {}
    std::vector<double> latenciesMs;
    bool Done() const { return latenciesMs.size() >= wanted_; }

    void StrokeRecorded(float, int32_t, int32_t peakIndex) override {
        const uint64_t count = daq::BoardZero().SamplesWritten();
        const auto newest = static_cast<int32_t>((count - 1) % RING_SIZE);
        peakSample_ = count - 1 - static_cast<uint64_t>(RingOffset(newest, -peakIndex));
        pending_ = true;
    }
    void OutputWritten(int bit, int value) override {
        if (bit != ALARM_OUTPUT_BIT || value != 0 || !pending_) return;
        pending_ = false;
        const uint64_t now = daq::BoardZero().SamplesWritten();
        if (!Done()) latenciesMs.push_back(static_cast<double>(now - peakSample_) / 10.0);
    }

private:
    size_t wanted_;
    uint64_t peakSample_ = 0;
    bool pending_ = false;
};

}  // namespace

// 1000 strokes a second into the log, ten every 10 ms, until the run ends.
void LoadTheLog() {
    for (int i = 0; i < 10; ++i) {
        eventlog::Stroke s;
        s.timeUs = os::Clock::WallUs();
        s.overtravel = 15;
        s.speed = 300;
        s.restVolts = 2;
        eventlog::PostStroke(s);
    }
    ui::ScheduleAtUs(os::Clock::NowUs() + 10'000, LoadTheLog);
}

double CpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int main(int argc, char** argv) {
    size_t wanted = 1000;
    std::string log = "on";
    bool raised = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--log" && i + 1 < argc) {
            log = argv[++i];
        } else if (arg == "--raised") {
            raised = true;
        } else if (!arg.empty() && std::isdigit(static_cast<unsigned char>(arg[0]))) {
            wanted = std::strtoul(arg.c_str(), nullptr, 10);
        } else {
            std::fprintf(stderr, "usage: alarm-latency [STROKES] [--log on|off|load] [--raised]\n");
            return 2;
        }
    }
    if (log != "on" && log != "off" && log != "load") {
        std::fprintf(stderr, "alarm-latency: --log takes on, off or load\n");
        return 2;
    }
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("overtravel-latency-" + std::to_string(getpid()));
    std::filesystem::create_directories(root);
    setenv("OVERTRAVEL_ROOT", root.c_str(), 1);

    os::Clock::Use(os::ClockMode::Real);
    if (std::getenv("OVERTRAVEL_BACKEND")) {
        if (const std::string error = ui::StartFromEnvironment(); !error.empty()) {
            std::fprintf(stderr, "alarm-latency: %s\n", error.c_str());
            return 1;
        }
    } else {
        ui::Start(backend::CreateOffscreen({1920, 1080}));
    }
    RegisterResources();
    CWinApp app("alarm-latency");
    std::string error;
    auto sim = daq::Simulator::Create({"over-limit", 1, 2.6}, &error);
    if (!sim) {
        std::fprintf(stderr, "alarm-latency: %s\n", error.c_str());
        return 1;
    }
    daq::BoardZero().Reset(std::move(sim));

    Settings s = Settings::Defaults();
    s.protectionEnabled = 1;
    s.specTopLimit = 16;  // the over-limit scenario's 15-thou strokes alarm too, from the start
    LatencyObserver observer(wanted);
    SetObserver(&observer);
    CMainDlg dialog;
    dialog.settingsOverride = s;
    MonitorConfig config;
    config.logEnabled = log != "off";
    config.raisedPriority = raised;
    dialog.configOverride = config;
    if (log == "load") ui::ScheduleAtUs(1'000'000, LoadTheLog);
    const double cpuBefore = CpuSeconds();
    const int64_t wallBefore = os::Clock::NowUs();
    // Checks every second whether enough alarms were seen.
    std::function<void()> check = [&] {
        if (observer.Done()) {
            runState.stopRequested = true;
            dialog.EndDialog(IDOK);
        } else {
            ui::ScheduleAtUs(os::Clock::NowUs() + 1'000'000, check);
        }
    };
    ui::ScheduleAtUs(1'000'000, check);
    dialog.DoModal();
    const double cpu = (CpuSeconds() - cpuBefore) /
                       (static_cast<double>(os::Clock::NowUs() - wallBefore) / 1e6);
    ui::ClearSchedule();
    SetObserver(nullptr);
    ui::Stop();
    std::filesystem::remove_all(root);

    std::vector<double> l = observer.latenciesMs;
    if (l.empty()) {
        std::fprintf(stderr, "alarm-latency: no alarming stroke was seen\n");
        return 1;
    }
    std::sort(l.begin(), l.end());
    auto pct = [&](double p) {
        return l[std::min(l.size() - 1, static_cast<size_t>(p * static_cast<double>(l.size())))];
    };
    std::printf("alarming strokes: %zu\nlatency ms: min %.1f  median %.1f  p99 %.1f  max %.1f\n",
                l.size(), l.front(), pct(0.5), pct(0.99), l.back());
    std::printf("event log: %s\ncpu: %.1f %% of a core\n", log.c_str(), 100 * cpu);
    return 0;
}
