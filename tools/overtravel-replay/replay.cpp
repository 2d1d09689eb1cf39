#include "replay.h"

#include <charconv>
#include <memory>
#include <optional>
#include <utility>

#include "acquisition/constants.h"
#include "acquisition/engine.h"
#include "app/process_records.h"
#include "acquisition/run_loop.h"
#include "acquisition/run_state.h"
#include "acquisition/screen_log.h"
#include "app/main_dialog.h"
#include "layout/screen_layout.h"
#include "platform/backend/backend.h"
#include "platform/daq/device.h"
#include "platform/daq/replay.h"
#include "platform/os/numeric.h"
#include "platform/os/clock.h"
#include "platform/ui/app.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/system.h"
#include "resources/resources.h"
#include "settings/settings.h"

namespace {

// Prints the rows the replay is asked for, as the engine tells them.
class CsvObserver : public EngineObserver {
public:
    explicit CsvObserver(std::FILE* out) : out_(out) {}

    // A day holds some 400 000 strokes: the row is made with to_chars, which prints what
    // "%.3f" prints at a fraction of printf's cost.
    void StrokeRecorded(float overtravel, int32_t speed, int32_t peakIndex) override {
        char row[128] = "stroke,";  // the widest float in fixed notation fits
        char* at = row + 7;
        char* const end = row + sizeof row;
        at = std::to_chars(at, end, PeakSample(Delivered(), peakIndex)).ptr;
        *at++ = ',';
        at = std::to_chars(at, end, static_cast<double>(overtravel), std::chars_format::fixed, 3)
                 .ptr;
        *at++ = ',';
        at = std::to_chars(at, end, speed).ptr;
        *at++ = '\n';
        std::fwrite(row, 1, static_cast<size_t>(at - row), out_);
    }
    void BannerChanged(Banner banner, bool shown) override {
        std::fprintf(out_, "banner,%llu,%s,%s\n", Ull(Delivered()), BannerName(banner),
                     shown ? "on" : "off");
    }
    void SensorGapChanged(int32_t state) override {
        std::fprintf(out_, "sensor_gap,%llu,%d,\n", Ull(Delivered()), state);
    }
    void OutputWritten(int bit, int value) override {
        std::fprintf(out_, "output,%llu,%d,%d\n", Ull(Delivered()), bit, value);
    }

private:
    static uint64_t Delivered() { return daq::BoardZero().SamplesWritten(); }
    static unsigned long long Ull(uint64_t v) { return static_cast<unsigned long long>(v); }
    // The sample number of a ring position among the `count` samples delivered so far: the
    // newest one, count - 1, lies at ring position (count - 1) mod the ring size.
    static uint64_t PeakSample(uint64_t count, int32_t peakIndex) {
        if (count == 0 || peakIndex < 0) return 0;
        const auto newest = static_cast<int32_t>((count - 1) % RING_SIZE);
        const auto back = static_cast<uint64_t>(RingOffset(newest, -peakIndex));
        return back <= count - 1 ? count - 1 - back : 0;
    }

    std::FILE* out_;
};

// What the main window's start-up and first paint leave, without the window.
void StartUpState(const Settings& loaded, int width, int height) {
    ResetProcessRecords();
    settings = loaded;
    ComputeScreenLayout(width, height);
    StartUpRecords();
    FirstPaint();
}

// The monitor itself, in the offscreen backend: its main window measures the recording, and
// the screen is captured at the instant asked for, or when the recording has ended.
bool RunMainWindow(const Settings& loaded, const ReplayOptions& options, std::string* error) {
    RegisterResources();
    const int64_t atUs = options.atSeconds < 0 ? -1 : num::TruncToInt64(options.atSeconds * 1e6);
    bool captured = false;
    bool written = false;
    auto capture = [&] {
        if (captured) return;
        captured = true;
        written = ui::WriteScreenPng(options.pngFile);
    };
    CMainDlg dialog;
    dialog.settingsOverride = loaded;
    if (atUs >= 0) ui::ScheduleAtUs(atUs, capture);
    dialog.afterMeasuring = [&](RunEnd) {
        capture();
        dialog.EndDialog(IDOK);
    };
    dialog.DoModal();
    if (!written) *error = options.pngFile + ": the screen could not be written as PNG";
    return written;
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

bool RunReplay(const ReplayOptions& options, std::FILE* out, std::string* error,
               ReplayStats* stats) {
    Settings loaded = Settings::Defaults();
    if (!options.setupFile.empty()) {
        const SettingsRead read = ReadSettingsFile(options.setupFile);
        if (!read.read.ok()) {
            *error = options.setupFile + ": " + read.read.Text();
            return false;
        }
        if (read.defaults) {
            *error = options.setupFile + ": not a settings file (shorter than 33 bytes)";
            return false;
        }
        loaded = read.values;
    }
    std::unique_ptr<daq::Replay> board =
        daq::Replay::Open(options.recording, daq::Replay::Loop::Once, error);
    if (!board) return false;
    const daq::Replay& replay = *board;  // board 0 owns it until the next reset

    os::Clock::Use(os::ClockMode::Virtual);
    ui::Start(backend::CreateOffscreen({options.width, options.height}));
    CWinApp app("overtravel-replay");
    daq::ResetBoardZero();
    daq::BoardZero().Reset(std::move(board));
    daq::BoardZero().SetDeliveryBlock(100);

    CsvObserver rows(out);
    SetObserver(&rows);
    std::fputs("event,sample,a,b\n", out);
    bool ok = true;
    if (options.pngFile.empty()) {
        NullScreen screen;
        RunLoopState loop;
        SetScreen(&screen);
        StartUpState(loaded, options.width, options.height);
        RunAcquisition(nullptr, loop);
        MakeOutputsSafe();  // as the main window does when measuring has ended
        SetScreen(nullptr);
    } else {
        ok = RunMainWindow(loaded, options, error);
    }
    if (ok && !replay.Error().empty()) {
        *error = replay.Error();
        ok = false;
    }
    if (stats) stats->samples = daq::BoardZero().SamplesWritten();
    PrintHistory(out);
    SetObserver(nullptr);
    ui::Stop();
    return std::fflush(out) == 0 && ok;
}
