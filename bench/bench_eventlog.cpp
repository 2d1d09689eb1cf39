// The event log's cost: what a stroke's post costs the program's thread while the writer runs,
// and what the writer's commit of a second at 1000 strokes a second takes.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <vector>

#include "eventlog/event_log.h"
#include "eventlog/log_store.h"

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

}  // namespace
