// The Events window over a day of a 300 cpm press (432,000 strokes in the log): opening it on a
// shift of 144,000 strokes to its first paint, and the CSV export of the whole day.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "eventlog/log_store.h"
#include "events/events_export.h"
#include "events/events_window.h"
#include "platform/os/clock.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/test_driver.h"
#include "resources/resources.h"

namespace {

namespace fs = std::filesystem;

constexpr int64_t kStrokeEveryUs = 200'000;            // 300 cpm
constexpr int64_t kDayUs = 86'400'000'000LL;
constexpr int64_t kDayStartUs = 1'797'465'600'000'000;  // 17 Dec 2026 00:00 UTC
constexpr int64_t kShiftEndUs = kDayStartUs + 14 * 3'600'000'000LL;

// One log for every run, made once: a stroke every 200 ms for the 24 hours up to the end of the
// morning shift (17 Dec 2026 14:00 UTC), and an event a minute.
struct DayLog {
    DayLog() {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        std::string pattern = (fs::temp_directory_path() / "events-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data())) dir = pattern;
        path = (dir / "overtravel.db").string();
        eventlog::StoreError error;
        auto store = eventlog::Store::Open(path, eventlog::Store::Access::ReadWrite, &error);
        std::vector<eventlog::Stroke> strokes;
        std::vector<eventlog::Event> events;
        for (int64_t i = 0; i < kDayUs / kStrokeEveryUs; ++i) {
            const auto cls = i % 97 == 0 ? eventlog::StrokeClass::Over : eventlog::StrokeClass::InSpec;
            strokes.push_back({i + 1, kShiftEndUs - kDayUs + i * kStrokeEveryUs,
                               18.0f + static_cast<float>(i % 7), 300, cls,
                               2.0f + static_cast<float>(i % 11) * 0.01f});
        }
        for (int64_t m = 0; m < 24 * 60; ++m)
            events.push_back({0, kShiftEndUs - kDayUs + m * 60'000'000, eventlog::EventKind::Banner,
                              m % 2 ? "gone" : "shown", "Over Spec", 0, std::nullopt});
        store->Append(strokes, events, &error);
        exportDir = dir / "out";
        fs::create_directories(exportDir);
    }
    ~DayLog() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir, exportDir;
    std::string path;
};

DayLog& Log() {
    static DayLog log;
    return log;
}

void BM_EventsWindowOpensAShift(benchmark::State& state) {
    DayLog& log = Log();
    ui::test::Session session({1920, 1080});
    os::Clock::SetVirtualWallStartUs(kShiftEndUs - 1);
    RegisterResources();
    const EventsWindowSource source{log.path, eventlog::kDefaultShiftStarts, kDayStartUs};
    ShowEventsWindow(nullptr, source);
    ui::PumpWaiting();
    const bool whole = OpenEventsWindow()->Shown().counters.shift.strokes == 144'000;
    OpenEventsWindow()->SendMessage(WM_CLOSE);
    ui::PumpWaiting();
    if (!whole) {
        state.SkipWithError("the shift does not hold 144,000 strokes");
        return;
    }
    for (auto _ : state) {
        ShowEventsWindow(nullptr, source);
        ui::PumpWaiting();  // the first paint
        state.PauseTiming();
        OpenEventsWindow()->SendMessage(WM_CLOSE);
        ui::PumpWaiting();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EventsWindowOpensAShift)->Unit(benchmark::kMillisecond);

void BM_ExportADay(benchmark::State& state) {
    DayLog& log = Log();
    for (auto _ : state) {
        const events::ExportResult r =
            events::WriteExport(log.path, kShiftEndUs - kDayUs, kShiftEndUs, log.exportDir.string());
        if (!r.ok) state.SkipWithError(r.sentence.c_str());
    }
}
BENCHMARK(BM_ExportADay)->Unit(benchmark::kMillisecond);

}  // namespace
