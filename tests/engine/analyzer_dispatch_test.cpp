// Every version of the analyzer's inner loops that this processor runs gives what the baseline
// gives: the same maxima and positions, and the same strokes, floats and order, on long random
// signals and on every simulator scenario.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "acquisition/constants.h"
#include "acquisition/span_kernels.h"
#include "acquisition/stroke_analyzer.h"
#include "platform/daq/scenario.h"
#include "platform/daq/simulator.h"

namespace {

// Puts the baseline back whatever a test does.
class KernelsUsed {
public:
    explicit KernelsUsed(span::Level level) : ok_(span::Use(level)) {}
    ~KernelsUsed() { span::Use(span::Best()); }
    bool ok() const { return ok_; }

private:
    bool ok_;
};

std::vector<span::Level> FasterLevels() {
    std::vector<span::Level> levels;
    for (span::Level l : {span::Level::Sse41, span::Level::Avx2}) {
        KernelsUsed used(l);
        if (used.ok()) levels.push_back(l);
    }
    return levels;
}

TEST(AnalyzerDispatch, MaximaAndFirstPositionsAgreeForEveryLengthAndPlace) {
    if (FasterLevels().empty()) GTEST_SKIP() << "this processor runs only the baseline";
    std::mt19937 random(7);
    std::vector<uint16_t> data(4096);
    for (int round = 0; round < 4000; ++round) {
        // Few distinct values, so that equal maxima and ties at the tails are common.
        const uint16_t spread = round % 2 ? 4 : 65535;
        for (uint16_t& d : data) d = static_cast<uint16_t>(65535 - random() % (spread + 1u));
        const auto n = static_cast<int32_t>(random() % 300);
        const uint16_t* s = data.data() + random() % 64;
        KernelsUsed base(span::Level::Baseline);
        const uint16_t max = span::Max(s, n);
        const int32_t at = span::Find(s, n, max);
        const int32_t none = span::Find(s, n, 1);
        for (span::Level l : FasterLevels()) {
            KernelsUsed used(l);
            SCOPED_TRACE(std::string(span::Name(l)) + ", n " + std::to_string(n));
            ASSERT_EQ(span::Max(s, n), max);
            ASSERT_EQ(span::Find(s, n, max), at);
            ASSERT_EQ(span::Find(s, n, 1), none);
        }
    }
}

// A short span's scan: the first maximum when it beats the peak (strictly), and two runs' sums,
// for spans short enough to fall back to a narrower version and long enough to use every vector.
TEST(AnalyzerDispatch, ScansAgreeForEveryLengthPlaceAndRun) {
    if (FasterLevels().empty()) GTEST_SKIP() << "this processor runs only the baseline";
    std::mt19937 random(11);
    std::vector<uint16_t> data(100);
    auto run = [&](int32_t n) {
        const auto count = static_cast<int32_t>(random() % (std::min(n, span::kMaxRun) + 1));
        return span::Run{static_cast<int32_t>(random() % (n - count + 1)), count};
    };
    for (int round = 0; round < 20000; ++round) {
        const uint16_t spread = round % 2 ? 4 : 65535;
        for (uint16_t& d : data) d = static_cast<uint16_t>(65535 - random() % (spread + 1u));
        const auto n = static_cast<int32_t>(random() % 101);
        // A buffer of the span's own size, so that the sanitizers see any read outside it.
        const std::vector<uint16_t> exact(data.begin(), data.begin() + n);
        const uint16_t* s = exact.data();
        const span::Run a = run(n), b = run(n);
        KernelsUsed base(span::Level::Baseline);
        const uint16_t max = span::Max(s, n);
        // Below the maximum, at it (no sample beats it), and at a random level.
        for (const uint16_t above : {static_cast<uint16_t>(max - 1), max,
                                     static_cast<uint16_t>(random())}) {
            const span::Scanned expected = span::Scan(s, n, above, a, b);
            ASSERT_EQ(expected.at, max > above ? span::Find(s, n, max) : -1);
            for (span::Level l : FasterLevels()) {
                KernelsUsed used(l);
                SCOPED_TRACE(std::string(span::Name(l)) + ", n " + std::to_string(n) + ", runs " +
                             std::to_string(a.from) + "+" + std::to_string(a.count) + " and " +
                             std::to_string(b.from) + "+" + std::to_string(b.count));
                const span::Scanned got = span::Scan(s, n, above, a, b);
                ASSERT_EQ(got.at, expected.at);
                ASSERT_EQ(got.max, expected.max);
                ASSERT_EQ(got.sum[0], expected.sum[0]);
                ASSERT_EQ(got.sum[1], expected.sum[1]);
            }
        }
    }
}

// What the analyzer decided, in order, with the floats by their bits.
struct Trace {
    std::vector<int64_t> events;
    void Judged(const StrokeAnalyzer& a, Verdict v) {
        events.insert(events.end(),
                      {static_cast<int64_t>(v), a.peakIndex, a.peakValue, a.baseline,
                       std::bit_cast<int32_t>(a.peakHeightVolts),
                       std::bit_cast<int32_t>(a.vibrationOvertravel)});
    }
    friend bool operator==(const Trace&, const Trace&) = default;
};

// Batch sizes: every batch `batch` samples, or random sizes up to 1000 when batch is 0, or up to
// 100 (the analyzer's short spans, in every phase of the slot cycle) when it is kShortBatches.
constexpr int32_t kShortBatches = -1;

// The signal through a ring as the run loop hands it over, each candidate judged once 500 samples
// followed it.
// With `singly`, an established analyzer takes each batch a sample at a time.
Trace Analyse(const std::vector<uint16_t>& signal, int32_t batch, uint32_t seed,
              bool singly = false) {
    std::vector<uint16_t> ring(RING_SIZE);
    std::mt19937 random(seed);
    StrokeAnalyzer a;
    a.Reset();
    Trace trace;
    int32_t position = 0;
    for (size_t done = 0; done < signal.size();) {
        const uint32_t upTo = batch == kShortBatches ? 100 : 1000;
        const auto n = static_cast<int32_t>(std::min<size_t>(
            batch > 0 ? batch : 1 + random() % upTo, signal.size() - done));
        for (int32_t i = 0; i < n; ++i) ring[RingOffset(position, i)] = signal[done + i];
        if (singly && a.baselineEstablished) {
            for (int32_t i = 0; i < n; ++i) a.ProcessBatch(ring.data(), RingOffset(position, i), 1);
        } else {
            a.ProcessBatch(ring.data(), position, n);
        }
        if (a.CandidateDue()) {
            trace.Judged(a, a.Judge(ring.data(), 2.6f));
            a.ClearCandidate();
        }
        position = RingOffset(position, n);
        done += static_cast<size_t>(n);
    }
    trace.events.insert(trace.events.end(), {a.baseline, a.peakValue, a.peakIndex,
                                             a.samplesSincePeak, a.baselineEstablished});
    return trace;
}

void ExpectSameStrokes(const std::vector<uint16_t>& signal, const std::string& what) {
    for (const int32_t batch : {100, 0, kShortBatches}) {
        KernelsUsed base(span::Level::Baseline);
        const Trace expected = Analyse(signal, batch, 3);
        ASSERT_GT(expected.events.size(), 5u) << what << ": nothing was judged";
        for (span::Level l : FasterLevels()) {
            KernelsUsed used(l);
            EXPECT_TRUE(Analyse(signal, batch, 3) == expected)
                << what << ", " << span::Name(l) << ", batches of " << batch;
        }
    }
}

TEST(AnalyzerDispatch, EveryScenarioGivesTheSameStrokes) {
    if (FasterLevels().empty()) GTEST_SKIP() << "this processor runs only the baseline";
    for (const daq::Scenario& scenario : daq::Scenarios()) {
        std::string error;
        auto sim = daq::Simulator::Create({std::string(scenario.name), 5, 2.6}, &error);
        ASSERT_TRUE(sim) << error;
        std::vector<uint16_t> signal(200 * SAMPLE_RATE);
        sim->Read(signal);
        ExpectSameStrokes(signal, std::string(scenario.name));
    }
}

// Noise around a rest level with spikes of random height and width, many with flat tops of equal
// samples, so that the first of equal maxima decides.
TEST(AnalyzerDispatch, LongRandomSignalsGiveTheSameStrokes) {
    if (FasterLevels().empty()) GTEST_SKIP() << "this processor runs only the baseline";
    for (const uint32_t seed : {1u, 2u, 3u}) {
        std::mt19937 random(seed);
        std::vector<uint16_t> signal(3'000'000);
        for (uint16_t& s : signal) s = static_cast<uint16_t>(39000 + random() % 9);
        for (size_t at = 2000; at + 600 < signal.size(); at += 300 + random() % 3000) {
            const int width = 1 + static_cast<int>(random() % 40);
            const auto top = static_cast<uint16_t>(39000 + random() % 20000);
            for (int o = -width; o <= width; ++o) {
                const int fall = std::abs(o) * (top - 39000) / (width + 1);
                signal[at + o] = static_cast<uint16_t>(top - (random() % 3 == 0 ? 0 : fall));
            }
        }
        ExpectSameStrokes(signal, "seed " + std::to_string(seed));
    }
}

// A span of up to 100 samples takes its pieces of the slot windows in one go and a longer one walks
// the cycle; a sample at a time must give the same baselines, and so the same strokes, as batches
// of every size.
TEST(AnalyzerSlots, WholeWindowsAndSingleSamplesGiveTheSameStrokes) {
    std::string error;
    auto sim = daq::Simulator::Create({"steady", 11, 2.6}, &error);
    ASSERT_TRUE(sim) << error;
    std::vector<uint16_t> signal(120 * SAMPLE_RATE);
    sim->Read(signal);
    // A rest level that wanders, so that the baseline follows it slot by slot.
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = static_cast<uint16_t>(signal[i] + (i / 7000) % 90);
    for (const int32_t batch : {100, 20, 137, 0, kShortBatches}) {
        const Trace whole = Analyse(signal, batch, 5);
        ASSERT_GT(whole.events.size(), 50u) << "nothing was judged";
        EXPECT_TRUE(Analyse(signal, batch, 5, /*singly=*/true) == whole) << "batches of " << batch;
    }
}

}  // namespace
