// Save and load of a full ring of 100001 strokes, through the files as the program does them.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "acquisition/run_state.h"
#include "database/measurement_io.h"
#include "database/records.h"
#include "settings/settings.h"

namespace {

// Sets up the global settings, selection and stroke history that the save path reads, plus a
// temporary directory; the destructor removes only the directory, so the globals keep their
// values.
struct FullRing {
    FullRing() {
        ResetEngineRecords();
        settings = Settings::Defaults();
        lastSelection = {"North", "L1", "BM1"};
        for (int32_t i = 0; i < HISTORY_CAPACITY; ++i) {
            // Overtravel cycles from 0 to 29.25 and speed from 300 to 308: slot 41 gets 0.75 and
            // 305.
            strokeHistory.overtravel[i] = static_cast<float>(i % 40) * 0.75f;
            strokeHistory.speed[i] = 300 + i % 9;
        }
        strokeHistory.wrapped = true;
        // With the ring wrapped, the window begins at the write position, in mid-array instead of
        // at slot 0.
        strokeHistory.windowStart = strokeHistory.writeIndex = 1234;
        std::string pattern =
            (std::filesystem::temp_directory_path() / "otr-bench-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs the string's writable buffer.
        if (::mkdtemp(pattern.data())) dir = pattern;
        path = (dir / "BM1 05 Mar 2004 143022.otr").string();
    }
    ~FullRing() {
        // The error_code overload reports a failed removal without throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
    std::string path;
};

const SaveInstant kWhen{2004, 3, 5, 14, 30, 22};

void BM_SaveFullRing(benchmark::State& state) {
    FullRing ring;
    for (auto _ : state) {
        if (!WriteMeasurement(ring.path, kWhen)) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveFullRing)->Unit(benchmark::kMillisecond);

void BM_LoadFullRing(benchmark::State& state) {
    FullRing ring;
    // Written once before the timed loop, so only loading is measured.
    if (!WriteMeasurement(ring.path, kWhen)) state.SkipWithError("save failed");
    for (auto _ : state) {
        if (LoadMeasurement(ring.path) != LoadResult::Loaded) state.SkipWithError("load failed");
    }
}
BENCHMARK(BM_LoadFullRing)->Unit(benchmark::kMillisecond);

// The same without the file system: what the format itself costs.
void BM_EncodeDecodeFullRing(benchmark::State& state) {
    FullRing ring;
    // Declared outside the loop so that later passes can reuse their storage.
    MeasurementFile record, back;
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        CaptureMeasurementInto(kWhen, &record);
        EncodeMeasurementInto(record, &bytes);
        benchmark::DoNotOptimize(DecodeMeasurementInto(bytes, &back));
    }
}
BENCHMARK(BM_EncodeDecodeFullRing)->Unit(benchmark::kMillisecond);

}  // namespace
