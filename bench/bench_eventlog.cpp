// The event log's cost: what a stroke's post costs the program's thread while the writer runs,
// and what the writer's commit of a second at 1000 strokes a second takes.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <vector>

#include "eventlog/event_log.h"
#include "eventlog/log_store.h"
#include "eventlog/shifts.h"

namespace {

struct ScratchLog {
    ScratchLog() {
        std::string pattern = (std::filesystem::temp_directory_path() / "log-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data())) dir = pattern;
        path = (dir / "overtravel.db").string();
    }
    ~ScratchLog() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
    std::string path;
};

constexpr int64_t kStrokeStepUs = 200'000;  // 300 strokes a minute

eventlog::Stroke AStroke(int64_t i) {
    eventlog::Stroke s;
    s.timeUs = 1'797'487'200'000'000 + i * 1000;
    s.overtravel = 15.25f;
    s.speed = 300;
    s.restVolts = 2.0f;
    return s;
}

// The program's side of logging a stroke, the writer committing meanwhile.
void BM_PostStroke(benchmark::State& state) {
    ScratchLog scratch;
    eventlog::Open(scratch.path, {});
    int64_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(eventlog::PostStroke(AStroke(i++)));
    eventlog::Close();
}
BENCHMARK(BM_PostStroke);

// One commit of 1000 strokes, synchronous to the disk.
void BM_CommitSecondAt1000PerSecond(benchmark::State& state) {
    ScratchLog scratch;
    eventlog::StoreError error;
    auto store = eventlog::Store::Open(scratch.path, eventlog::Store::Access::ReadWrite, &error);
    int64_t seq = store->ReserveSeq(&error);
    std::vector<eventlog::Stroke> batch(1000);
    for (auto _ : state) {
        for (auto& s : batch) {
            s = AStroke(seq);
            s.seq = seq++;
        }
        if (!store->Append(batch, {}, &error)) state.SkipWithError(error.text.c_str());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_CommitSecondAt1000PerSecond)->Unit(benchmark::kMillisecond);

// A day's log at 20:00: 300 strokes a minute since midnight (360,000 strokes), one in seven
// over; returns the day's start.
int64_t FillADay(eventlog::Store& store, int64_t* lastSeq) {
    constexpr int64_t kStrokes = 360'000;
    const int64_t dayStart = eventlog::DayStartUs(1'797'487'200'000'000);
    eventlog::StoreError error;
    std::vector<eventlog::Stroke> batch;
    for (int64_t i = 1; i <= kStrokes; ++i) {
        eventlog::Stroke s = AStroke(i);
        s.seq = i;
        s.timeUs = dayStart + i * kStrokeStepUs;
        s.cls = i % 7 == 0 ? eventlog::StrokeClass::Over : eventlog::StrokeClass::InSpec;
        batch.push_back(s);
        if (batch.size() == 10'000 || i == kStrokes) {
            store.Append(batch, {}, &error);
            batch.clear();
        }
    }
    *lastSeq = kStrokes;
    return dayStart;
}

// The counters the plant's state carries, over that log: counted afresh, as the Events
// window does...
void BM_CountersOfADay(benchmark::State& state) {
    ScratchLog scratch;
    eventlog::StoreError error;
    auto store = eventlog::Store::Open(scratch.path, eventlog::Store::Access::ReadWrite, &error);
    int64_t seq = 0;
    const int64_t dayStart = FillADay(*store, &seq);
    const int64_t now = dayStart + seq * kStrokeStepUs;
    for (auto _ : state) {
        const eventlog::Counters c = eventlog::Count(*store, now, eventlog::kDefaultShiftStarts, dayStart);
        benchmark::DoNotOptimize(c.today.strokes);
    }
}
BENCHMARK(BM_CountersOfADay)->Unit(benchmark::kMillisecond);

// ...and kept up to date, as the plant's publisher does each second: a second's five strokes
// written, then the update.
void BM_RunningCountersASecond(benchmark::State& state) {
    ScratchLog scratch;
    eventlog::StoreError error;
    auto store = eventlog::Store::Open(scratch.path, eventlog::Store::Access::ReadWrite, &error);
    int64_t seq = 0;
    const int64_t dayStart = FillADay(*store, &seq);
    eventlog::RunningCounters running;
    running.Update(*store, dayStart + seq * kStrokeStepUs, eventlog::kDefaultShiftStarts, dayStart);
    std::vector<eventlog::Stroke> second(5);
    for (auto _ : state) {
        state.PauseTiming();
        for (auto& s : second) {
            s = AStroke(++seq);
            s.seq = seq;
            s.timeUs = dayStart + seq * kStrokeStepUs;
        }
        store->Append(second, {}, &error);
        state.ResumeTiming();
        const eventlog::Counters& c = running.Update(*store, dayStart + seq * kStrokeStepUs,
                                                     eventlog::kDefaultShiftStarts, dayStart);
        benchmark::DoNotOptimize(c.today.strokes);
    }
}
BENCHMARK(BM_RunningCountersASecond)->Unit(benchmark::kMicrosecond);

}  // namespace
