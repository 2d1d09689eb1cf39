#include "replay.h"

#include <memory>
#include <optional>
#include <utility>

#include "acquisition/constants.h"
#include "acquisition/engine.h"
#include "acquisition/run_loop.h"
#include "acquisition/run_state.h"
#include "acquisition/screen_log.h"
#include "display/screen_layout.h"
#include "platform/backend/backend.h"
#include "platform/daq/device.h"
#include "platform/daq/replay.h"
#include "platform/os/clock.h"
#include "platform/ui/app.h"
#include "platform/ui/system.h"
#include "settings/settings.h"

namespace {

// Prints the events the replay is asked for, as they happen; draws nothing.
class CsvScreen : public ScreenLog {
public:
    explicit CsvScreen(std::FILE* out) : out_(out) {}

protected:
    void Record(const ScreenEvent& e) override {
        const uint64_t count = daq::BoardZero().SamplesWritten();
        switch (e.kind) {
            case ScreenEvent::Kind::Stroke:
                std::fprintf(out_, "stroke,%llu,%.3f,%d\n",
                             static_cast<unsigned long long>(PeakSample(count, e.b)),
                             static_cast<double>(e.value), e.a);
                break;
            case ScreenEvent::Kind::Banner:
                std::fprintf(out_, "banner,%llu,%s,%s\n", static_cast<unsigned long long>(count),
                             BannerName(static_cast<Banner>(e.a)), e.b ? "on" : "off");
                break;
            case ScreenEvent::Kind::SensorGap:
                std::fprintf(out_, "sensor_gap,%llu,%d,\n", static_cast<unsigned long long>(count),
                             e.a);
                break;
            case ScreenEvent::Kind::Output:
                std::fprintf(out_, "output,%llu,%d,%d\n", static_cast<unsigned long long>(count),
                             e.a, e.b);
                break;
            default:
                break;
        }
    }

private:
    // The sample number of a ring position among the `count` samples delivered so far: the
    // newest one, count - 1, lies at ring position (count - 1) mod the ring size.
    static uint64_t PeakSample(uint64_t count, int32_t peakIndex) {
        if (count == 0 || peakIndex < 0) return 0;
        const auto newest = static_cast<int32_t>((count - 1) % RING_SIZE);
        const uint64_t back = static_cast<uint64_t>(RingOffset(newest, -peakIndex));
        return back <= count - 1 ? count - 1 - back : 0;
    }

    std::FILE* out_;
};

// What the main window's start-up and first paint leave, without the window.
void StartUpState(const Settings& loaded, int width, int height) {
    ResetEngineRecords();
    settings = loaded;
    ComputeScreenLayout(width, height);
    ComputeZeroOffset(settings.graphRangeMax);
    ResetStrokeHistory();
    runState.resetPending = 0;
    alarmState.sensorGapState = -1;
    Screen().DrawPanels();
    runState.previousOvertravel = 10000;
    runState.repaintPreviousOvertravel = 10000;
    runState.repaintOvertravel = settings.specLowLimit + 0.01f;
    EnterNoStrokeState(false);
}

void PrintHistory(std::FILE* out) {
    const StrokeHistory& h = strokeHistory;
    const uint32_t first = h.wrapped ? h.writeIndex : 0;
    const uint32_t count = h.wrapped ? HISTORY_CAPACITY : h.writeIndex;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t slot = (first + i) % HISTORY_CAPACITY;
        std::fprintf(out, "history,%u,%.3f,%d\n", slot, static_cast<double>(h.overtravel[slot]),
                     h.speed[slot]);
    }
}

}  // namespace

bool RunReplay(const ReplayOptions& options, std::FILE* out, std::string* error) {
    Settings loaded = Settings::Defaults();
    if (!options.setupFile.empty()) {
        std::optional<Settings> read = ReadSettingsFile(options.setupFile.c_str());
        if (!read) {
            *error = options.setupFile + ": not a settings file (missing, unreadable or too short)";
            return false;
        }
        loaded = *read;
    }
    std::unique_ptr<daq::Replay> board =
        daq::Replay::Open(options.recording, daq::Replay::Loop::Once, error);
    if (!board) return false;

    os::Clock::Use(os::ClockMode::Virtual);
    ui::Start(backend::CreateOffscreen({options.width, options.height}));
    CWinApp app("overtravel-replay");
    daq::ResetBoardZero();
    daq::BoardZero().Reset(std::move(board));
    daq::BoardZero().SetDeliveryBlock(100);

    CsvScreen screen(out);
    SetScreen(&screen);
    StartUpState(loaded, options.width, options.height);
    std::fputs("event,sample,a,b\n", out);
    RunAcquisition(nullptr);
    PrintHistory(out);
    SetScreen(nullptr);
    ui::Stop();
    return std::fflush(out) == 0;
}
