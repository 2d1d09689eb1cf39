// How long after a stroke's peak the bodymaker hears of its alarm: the whole monitor in real
// time on the simulated board, protection on, over-limit strokes. For each alarming stroke, the
// time from its peak sample to the write of ALARM_OUTPUT_BIT low, in samples of 0.1 ms counted
// by the board. Prints the distribution; run by hand:
//   build/release/bench/alarm-latency [STROKES]   (default 1000, so that p99 is not the
//                                                  second-largest value)
// Offscreen at 1920x1080 unless OVERTRAVEL_BACKEND is set, which puts the monitor in the real
// window the environment describes (scripts/measure-monitor.sh does so under Xvfb).
#include <algorithm>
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

int main(int argc, char** argv) {
    const size_t wanted = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000;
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
    return 0;
}
