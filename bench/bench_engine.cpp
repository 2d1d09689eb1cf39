// The stroke analyzer's throughput on one core, over a 60-second simulated recording, beside two
// references over the same samples: a naive scalar loop doing the tracking's work a sample at a
// time, and a plain sum, which runs at about the speed of the memory. Compare items_per_second; run
// with --benchmark_filter='AnalyzeRecording|NaiveLoop|PlainSum' to see the three in one run. On a
// shared machine a burst of other work can land on one benchmark and not the next, so the
// analyzer also times a plain sum between its own passes: its counter of_plain_sum is the
// analyzer's speed as a fraction of that sum's, both taken in the same moments.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "acquisition/constants.h"
#include "acquisition/span_kernels.h"
#include "acquisition/stroke_analyzer.h"
#include "platform/daq/simulator.h"

namespace {

const std::vector<uint16_t>& SixtySeconds() {
    static const std::vector<uint16_t> codes = [] {
        std::string error;
        auto sim = daq::Simulator::Create({"steady", 7, 2.6}, &error);
        std::vector<uint16_t> out(60 * SAMPLE_RATE);
        if (sim) sim->Read(out);
        return out;
    }();
    return codes;
}

// The floor: every sample read once and added up.
uint64_t Sum(const std::vector<uint16_t>& rec, size_t n) {
    uint64_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum += rec[i];
    return sum;
}

// The analyzer as the run loop drives it: batches of 100 samples (one 10 ms turn), and a
// candidate judged once 500 samples have followed it. The recording is read in place as a
// series of rings, so that the figure is the analyzer's and not the board's copying; a stroke
// whose windows reach across a ring's seam is judged on the wrong neighbours, which changes
// a verdict or two and not the cost.
void AnalyzeRecording(benchmark::State& state, span::Level level) {
    if (!span::Use(level)) {
        state.SkipWithError("this processor cannot run this version");
        return;
    }
    const std::vector<uint16_t>& rec = SixtySeconds();
    const size_t samples = rec.size() / RING_SIZE * RING_SIZE;
    constexpr int32_t kBatch = 100;
    int64_t strokes = 0;
    using Clock = std::chrono::steady_clock;
    Clock::duration analyzing{}, summing{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        StrokeAnalyzer a;
        a.Reset();
        for (size_t ring = 0; ring + RING_SIZE <= rec.size(); ring += RING_SIZE) {
            const uint16_t* codes = rec.data() + ring;
            for (int32_t pos = 0; pos < RING_SIZE; pos += kBatch) {
                a.ProcessBatch(codes, pos, std::min(kBatch, RING_SIZE - pos));
                if (a.CandidateDue()) {
                    strokes += a.Judge(codes, 2.6f) == Verdict::Accepted;
                    a.ClearCandidate();
                }
            }
        }
        benchmark::DoNotOptimize(a.baseline);
        const Clock::time_point analyzed = Clock::now();
        state.PauseTiming();
        const Clock::time_point sumStart = Clock::now();
        benchmark::DoNotOptimize(Sum(rec, samples));
        summing += Clock::now() - sumStart;
        analyzing += analyzed - start;
        state.ResumeTiming();
    }
    span::Use(span::Best());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(samples));
    state.counters["strokes"] = benchmark::Counter(double(strokes) / double(state.iterations()));
    state.counters["of_plain_sum"] = std::chrono::duration<double>(summing).count() /
                                     std::chrono::duration<double>(analyzing).count();
}

// The tracking's work written plainly: each sample read through the ring's modulo, compared with
// the peak, and summed into the baseline slot when its turn comes.
void NaiveLoop(benchmark::State& state) {
    const std::vector<uint16_t>& rec = SixtySeconds();
    for (auto _ : state) {
        uint16_t peak = 0;
        int32_t at = 0, cycle = 0;
        int64_t slot = 0;
        for (size_t ring = 0; ring + RING_SIZE <= rec.size(); ring += RING_SIZE) {
            const uint16_t* codes = rec.data() + ring;
            for (int32_t i = 0; i < RING_SIZE; ++i) {
                const uint16_t v = codes[RingOffset(0, i)];
                if (v > peak) peak = v, at = i;
                if (cycle < 20) slot += v;
                cycle = cycle == 99 ? 0 : cycle + 1;
            }
        }
        benchmark::DoNotOptimize(peak);
        benchmark::DoNotOptimize(at);
        benchmark::DoNotOptimize(slot);
    }
    state.SetItemsProcessed(state.iterations() *
                            static_cast<int64_t>(rec.size() / RING_SIZE * RING_SIZE));
}

void PlainSum(benchmark::State& state) {
    const std::vector<uint16_t>& rec = SixtySeconds();
    const size_t n = rec.size() / RING_SIZE * RING_SIZE;
    for (auto _ : state) benchmark::DoNotOptimize(Sum(rec, n));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}

// The board's side, for comparison: copying the same batches into the ring.
void CopyIntoRing(benchmark::State& state) {
    const std::vector<uint16_t>& rec = SixtySeconds();
    std::vector<uint16_t> ring(RING_SIZE);
    for (auto _ : state) {
        int32_t pos = 0;
        for (size_t done = 0; done + 100 <= rec.size(); done += 100) {
            for (int32_t i = 0; i < 100; ++i) ring[RingOffset(pos, i)] = rec[done + i];
            pos = RingOffset(pos, 100);
        }
        benchmark::DoNotOptimize(ring.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rec.size()));
}

}  // namespace

BENCHMARK_CAPTURE(AnalyzeRecording, baseline, span::Level::Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(AnalyzeRecording, sse41, span::Level::Sse41)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(AnalyzeRecording, avx2, span::Level::Avx2)->Unit(benchmark::kMicrosecond);
BENCHMARK(NaiveLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainSum)->Unit(benchmark::kMicrosecond);
BENCHMARK(CopyIntoRing)->Unit(benchmark::kMicrosecond);
