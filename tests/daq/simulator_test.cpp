// The simulated signal has the properties the stroke analyzer relies on: a quiet baseline,
// spikes of the planned height, width and period with quiet windows on both sides, and
// vibration that swings well below the baseline straight after its crest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "platform/daq/scenario.h"
#include "platform/daq/simulator.h"
#include "tests/support/param_name.h"

namespace {

// The sensitivity the runs use unless a test passes its own; the limits below that are given in
// codes are worked out from it and hold for this value alone.
constexpr double kSensitivity = 2.6;                        // V/mm
// A code c stands for c * kVoltsPerCode - 10 volts: code 0 is -10 V, 32768 is 0 V, and a rest
// level of 2 V is about code 39322.
constexpr double kVoltsPerCode = 10.0 / 32768;
// One thou is 0.0254 mm, which at 2.6 V/mm is 0.066 V or about 216.4 codes.
constexpr double kCodesPerThou = 0.0254 * kSensitivity / kVoltsPerCode;
// About 43 codes, which is a fifth of a thou at this sensitivity.
constexpr double kQuietTolerance = kSensitivity * 16.64;    // codes
// The farthest sample the checks read lies about 500 from a peak, so 600 leaves room to spare.
// Raise it before widening any window beyond that.
constexpr int64_t kMargin = 600;  // samples kept clear of either end of a run

// A recorded run. Both vectors count from the first sample read, so a stroke's peakSample is an
// index into samples; it may lie too near an end for the windows around it, which is what Inside
// tells.
struct Stream {
    std::vector<uint16_t> samples;
    std::vector<daq::PlannedStroke> strokes;

    int64_t Size() const { return static_cast<int64_t>(samples.size()); }
    // There is no range check: n must lie in 0 to Size() - 1. The result is signed, so differences
    // from the rest level can go negative.
    int At(int64_t n) const { return samples[static_cast<size_t>(n)]; }
    // The range must not be empty, or this divides zero by zero and returns NaN.
    double Mean(int64_t from, int64_t to) const {  // [from, to)
        double sum = 0;
        for (int64_t n = from; n < to; ++n) sum += At(n);
        return sum / static_cast<double>(to - from);
    }
    // The level the sensor rests at just before a stroke, clear of any spike.
    double RestBefore(int64_t peak) const { return Mean(peak - 300, peak - 200); }
    // In a run of 600000 samples this accepts peaks from 600 to 599400.
    bool Inside(const daq::PlannedStroke& s) const {
        const auto p = static_cast<int64_t>(s.peakSample);
        return p >= kMargin && p + kMargin <= Size();
    }
};

// Plays a scenario from its start in one Read and keeps the strokes announced on the way. The same
// arguments give the same stream, so a failure can be repeated from the scenario, seed and length.
Stream Simulate(const std::string& scenario, double seconds, uint64_t seed = 1,
             double sensitivity = kSensitivity) {
    Stream run;
    std::string error;
    auto sim = daq::Simulator::Create({scenario, seed, sensitivity}, &error);
    EXPECT_TRUE(sim) << error;
    // EXPECT does not leave the function, and ASSERT cannot be used in one that returns a value.
    // The caller gets an empty stream and the failure is already recorded.
    if (!sim) return run;
    // This must come before Read, or the strokes announced during that Read would be lost.
    sim->OnStroke([&](const daq::PlannedStroke& p) { run.strokes.push_back(p); });
    // The stream has 10000 samples a second, so 60 seconds make 600000.
    run.samples.resize(static_cast<size_t>(seconds * 10000));
    sim->Read(run.samples);
    return run;
}

// Strokes too near either end are dropped here, so callers can read 500 samples to each side of a
// peak without checking.
std::vector<daq::PlannedStroke> OfKind(const Stream& run, daq::PlannedStroke::Kind kind) {
    std::vector<daq::PlannedStroke> found;
    for (const auto& s : run.strokes) {
        if (s.kind == kind && run.Inside(s)) found.push_back(s);
    }
    return found;
}

// ---- Determinism ----------------------------------------------------------------------------

TEST(SimulatorTest, SameSeedGivesTheSameStreamWhateverTheReadSizes) {
    constexpr size_t kLength = 60000;
    auto one = daq::Simulator::Create({"demo", 7, kSensitivity}, nullptr);
    auto other = daq::Simulator::Create({"demo", 7, kSensitivity}, nullptr);
    std::vector<uint16_t> a(kLength), b(kLength);
    // The hardest split: 60000 reads of one sample, so the simulator must carry all its state from
    // one call to the next.
    for (uint16_t& code : a) one->Read(std::span<uint16_t>(&code, 1));
    const size_t sizes[] = {1, 7, 100, 1000, 4093};
    for (size_t at = 0, i = 0; at < kLength; ++i) {
        // The five sizes add up to 5201. After 11 rounds and the first four sizes of the twelfth,
        // 1681 samples are left, and the minimum cuts the last 4093 down to that.
        const size_t n = std::min(sizes[i % std::size(sizes)], kLength - at);
        other->Read(std::span<uint16_t>(b).subspan(at, n));
        at += n;
    }
    EXPECT_EQ(a, b);

    // Without this check a simulator that ignored its seed would pass the comparison above.
    auto reseeded = daq::Simulator::Create({"demo", 8, kSensitivity}, nullptr);
    std::vector<uint16_t> c(kLength);
    reseeded->Read(c);
    EXPECT_NE(a, c);
}

TEST(SimulatorTest, RefusesUnknownScenariosAndSensitivities) {
    std::string error;
    EXPECT_FALSE(daq::Simulator::Create({"nope", 1, kSensitivity}, &error));
    EXPECT_NE(error.find("unknown scenario \"nope\""), std::string::npos) << error;
    // The scenario name is a known one here, so the zero sensitivity is the sole reason to refuse.
    EXPECT_FALSE(daq::Simulator::Create({"steady", 1, 0.0}, &error));
    EXPECT_NE(error.find("sensitivity"), std::string::npos) << error;
}

// ---- Scenarios ------------------------------------------------------------------------------

TEST(ScenarioTest, ListsNamedScenariosWithTheDemoFirst) {
    const auto all = daq::Scenarios();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all[0].name, daq::kDefaultScenario);
    std::set<std::string_view> names;
    for (const daq::Scenario& s : all) {
        EXPECT_TRUE(names.insert(s.name).second) << "twice: " << s.name;
        EXPECT_FALSE(s.description.empty()) << s.name;
        EXPECT_GT(s.TotalMs(), 0) << s.name;
        // This compares addresses: the lookup has to return the listed entry itself, not an equal
        // copy.
        EXPECT_EQ(daq::FindScenario(s.name), &s);
    }
    EXPECT_EQ(daq::FindScenario("Demo"), nullptr) << "names are exact";
}

// ---- The rest level -------------------------------------------------------------------------

TEST(SimulatorTest, RestsNearTwoVoltsWithNoiseOfAFewCodes) {
    const Stream run = Simulate("steady", 20);
    double sumSquares = 0;
    int64_t counted = 0;
    for (const auto& s : OfKind(run, daq::PlannedStroke::Kind::Spike)) {
        // In this scenario peaks are 2000 samples apart, so a window from 300 to 1700 after one
        // peak ends 300 before the next.
        const auto from = static_cast<int64_t>(s.peakSample) + 300;
        // Near the end of the run the window is cut short, but Inside leaves it at least 300
        // samples, so Mean is not given an empty range.
        const int64_t to = std::min(from + 1400, run.Size());
        const double rest = run.Mean(from, to);
        EXPECT_NEAR(rest * kVoltsPerCode - 10, 2.0, 0.02) << "at " << from;
        // Deviations are taken from each window's own mean, so a slow change of level between
        // strokes does not count as noise.
        for (int64_t n = from; n < to; ++n) sumSquares += (run.At(n) - rest) * (run.At(n) - rest);
        counted += to - from;
    }
    ASSERT_GT(counted, 0);
    const double noise = std::sqrt(sumSquares / static_cast<double>(counted));
    // The lower bound matters too: a signal without noise would make the other checks too easy.
    EXPECT_GT(noise, 1.5);
    EXPECT_LT(noise, 4.0);
}

// ---- Spikes ---------------------------------------------------------------------------------

class SpikeTest : public ::testing::TestWithParam<const char*> {};

// What the analyzer asks of a spike before it accepts it.
void ExpectAcceptable(const Stream& run, const daq::PlannedStroke& s) {
    const auto p = static_cast<int64_t>(s.peakSample);
    SCOPED_TRACE("spike at sample " + std::to_string(p) + ", " + std::to_string(s.thou) +
                 " thou");
    const double rest = run.RestBefore(p);
    const double h = run.At(p) - rest;

    // Two checks of one height: against the planned codes, and against the planned thou, where
    // 0.06 thou is about 13 codes. The second also catches a wrong conversion in the plan.
    EXPECT_NEAR(h, s.heightCodes, 12) << "noise only";
    EXPECT_NEAR(h / kCodesPerThou, s.thou, 0.06) << "measures what was asked";

    int64_t highest = p - 500;
    // The strict comparison keeps the earliest of equal samples. Noise can lift a neighbour above
    // the peak, hence the one sample of tolerance below.
    for (int64_t n = p - 500; n <= p + 500; ++n) {
        if (run.At(n) > run.At(highest)) highest = n;
    }
    EXPECT_LE(std::abs(highest - p), 1) << "the highest sample is the peak";

    // Half the height above rest. Both neighbours must reach it, so a glitch one sample wide would
    // fail.
    const double mid = (run.At(p) + rest) / 2;
    EXPECT_GE(run.At(p - 1), mid);
    EXPECT_GE(run.At(p + 1), mid);
    // By 167 and 200 samples before the peak the signal must be clearly lower, at most 80 % of the
    // height.
    EXPECT_LE(run.At(p - 167), rest + 0.8 * h);
    EXPECT_LE(run.At(p - 200), rest + 0.8 * h);
    EXPECT_NEAR(run.Mean(p - 499, p - 449), rest, kQuietTolerance) << "quiet before";
    EXPECT_NEAR(run.Mean(p + 450, p + 500), rest, kQuietTolerance) << "quiet after";

    // A raised cosine is above half its height over one half-width.
    int64_t aboveHalf = 0;
    // Each comparison adds 0 or 1. A spike 60 samples wide should give about 30; the tolerance of
    // 2 allows for sampling and noise at the two crossings.
    for (int64_t n = p - 200; n <= p + 200; ++n) aboveHalf += run.At(n) > rest + h / 2;
    EXPECT_NEAR(static_cast<double>(aboveHalf), s.widthSamples / 2, 2.0);
    // One stroke takes 600000 / cpm samples and is 360 degrees. A width of 60 samples at 300 cpm
    // is 60 * 300 * 360 / 600000 = 10.8 degrees.
    const double degrees = s.widthSamples * s.cpm * 360 / 600000;
    EXPECT_GE(degrees, 2.0);
    EXPECT_LE(degrees, 15.0);

    // A small spike is judged by its shape: away from it the signal must stay within 0.4 of
    // its height of the rest level, or the fall and rise are not found or look like shaking.
    if (h * kVoltsPerCode < 0.3) {
        // Offsets up to 20 belong to the spike itself and are skipped. ASSERT leaves this helper
        // at the first bad sample, which saves a flood of messages, and the caller goes on with
        // the next spike.
        for (int64_t offset = 21; offset <= 200; ++offset) {
            ASSERT_LT(std::abs(run.At(p + offset) - rest), 0.4 * h) << "offset +" << offset;
            ASSERT_LT(std::abs(run.At(p - offset) - rest), 0.4 * h) << "offset -" << offset;
        }
    }
}

TEST_P(SpikeTest, EverySpikeIsOneTheAnalyzerAccepts) {
    const uint64_t seed = 11;
    SCOPED_TRACE(std::string("scenario ") + GetParam() + ", seed " + std::to_string(seed));
    const Stream run = Simulate(GetParam(), 60, seed);
    const auto spikes = OfKind(run, daq::PlannedStroke::Kind::Spike);
    // Without a minimum count, a scenario that produced no spikes would pass with an empty loop.
    ASSERT_GT(spikes.size(), 100u);
    for (const auto& s : spikes) ExpectAcceptable(run, s);
}

// The demo, vibration and sensor-gap scenarios have tests of their own and are not in this list.
// The spikes of a new scenario are checked here once its name is added.
INSTANTIATE_TEST_SUITE_P(Scenarios, SpikeTest,
                         ::testing::Values("steady", "drift", "over-limit", "under-limit",
                                           "double-dome", "missed", "stops", "baseline-drift"),
                         testsupport::PrintedName());

TEST(SimulatorTest, HeightFollowsOvertravelAndSensitivity) {
    // Both runs share seed 3, so their strokes match one by one and sensitivity is the one
    // difference.
    const Stream normal = Simulate("steady", 5, 3, 2.6);
    const Stream doubled = Simulate("steady", 5, 3, 5.2);
    ASSERT_EQ(normal.strokes.size(), doubled.strokes.size());
    ASSERT_FALSE(normal.strokes.empty());
    for (size_t i = 0; i < normal.strokes.size(); ++i) {
        const auto& a = normal.strokes[i];
        // These are planned heights without noise, hence the tiny tolerance: 20 thou is about 4328
        // codes at 2.6 V/mm and twice that at 5.2.
        EXPECT_NEAR(a.heightCodes, a.thou * kCodesPerThou, 1e-6);
        EXPECT_NEAR(doubled.strokes[i].heightCodes, 2 * a.heightCodes, 1e-6);
    }
}

TEST(SimulatorTest, StrokesComeEvery600000OverCpmSamples) {
    const Stream steady = Simulate("steady", 30);
    for (size_t i = 1; i < steady.strokes.size(); ++i) {
        // 600000 / 300 cpm = 2000 samples.
        EXPECT_EQ(steady.strokes[i].peakSample - steady.strokes[i - 1].peakSample, 2000u);
    }
    // While the press runs up from 150 to 300 cpm, each period follows the speed of its day.
    const Stream stops = Simulate("stops", 40);
    int ramping = 0;
    for (size_t i = 1; i < stops.strokes.size(); ++i) {
        const auto& prev = stops.strokes[i - 1];
        const auto gap = static_cast<double>(stops.strokes[i].peakSample - prev.peakSample);
        // The slowest running speed, 150 cpm, gives 4000 samples, so a gap above 5000 must span a
        // stop.
        if (gap > 5000) continue;  // across a stop
        // The earlier stroke's speed sets the gap. Peaks fall on whole samples, hence the
        // tolerance of 1.
        EXPECT_NEAR(gap, 600000 / prev.cpm, 1.0);
        // Counts strokes clearly below full speed, so the test cannot pass on steady running
        // alone.
        ramping += prev.cpm < 290;
    }
    EXPECT_GT(ramping, 5);
}

// ---- Vibration ------------------------------------------------------------------------------

TEST(SimulatorTest, VibrationIsASmallCrestThatSwingsBelowTheRestLevel) {
    const Stream run = Simulate("vibration", 30, 5);
    const auto rings = OfKind(run, daq::PlannedStroke::Kind::Vibration);
    ASSERT_GT(rings.size(), 100u);
    for (const auto& s : rings) {
        int64_t crest = static_cast<int64_t>(s.peakSample) - 3;
        // The search starts three samples before the planned crest. The bound moves along with
        // crest, so it ends once six samples in a row are no higher.
        for (int64_t n = crest; n <= crest + 6; ++n) {
            if (run.At(n) > run.At(crest)) crest = n;
        }
        SCOPED_TRACE("crest at sample " + std::to_string(crest));
        const double rest = run.RestBefore(crest);
        const double h = run.At(crest) - rest;
        // 2.6 * 0.0127 = 0.033 V, half a thou or about 108 codes. With the 0.3 V limit below, the
        // crest lies between about 108 and 983 codes.
        EXPECT_GE(h * kVoltsPerCode, kSensitivity * 0.0127) << "passes the height test";
        EXPECT_LT(h * kVoltsPerCode, 0.3) << "judged by its shape";
        const double mid = (run.At(crest) + rest) / 2;
        EXPECT_GE(run.At(crest - 1), mid);
        EXPECT_GE(run.At(crest + 1), mid);
        // The fall reaches the rest level soon, then swings below 60 % of the height: that is
        // what makes it vibration rather than a stroke.
        int64_t fall = 0;
        // Stops at the first sample below rest; fall stays 0 if there is none, and the ASSERT
        // below then ends the test before the next search uses it.
        for (int64_t offset = 2; offset <= 20 && fall == 0; ++offset) {
            if (run.At(crest + offset) < rest) fall = offset;
        }
        ASSERT_GT(fall, 0);
        double lowest = 1e9;
        for (int64_t offset = fall + 1; offset <= 30; ++offset) {
            lowest = std::min<double>(lowest, run.At(crest + offset));
        }
        // With a crest of 300 codes, the signal must dip more than 180 codes below rest within 30
        // samples.
        EXPECT_LT(lowest, rest - 0.6 * h);
        EXPECT_NEAR(run.Mean(crest - 499, crest - 449), rest, kQuietTolerance);
        EXPECT_NEAR(run.Mean(crest + 450, crest + 500), rest, kQuietTolerance);
    }
}

// ---- The scenarios show what they promise ---------------------------------------------------

TEST(SimulatorTest, MissedStrokesComeSingleOrDoubleAndShowNoSpike) {
    const Stream run = Simulate("missed", 60, 2);
    int longest = 0, inARow = 0, missed = 0;
    for (const auto& s : run.strokes) {
        inARow = s.kind == daq::PlannedStroke::Kind::Missed ? inARow + 1 : 0;
        longest = std::max(longest, inARow);
        // The row is counted before this skip, so strokes near the ends of the run still count
        // towards longest.
        if (s.kind != daq::PlannedStroke::Kind::Missed || !run.Inside(s)) continue;
        ++missed;
        const auto p = static_cast<int64_t>(s.peakSample);
        const double rest = run.RestBefore(p);
        // 30 codes are about 0.14 thou, enough for noise but not for a spike.
        for (int64_t n = p - 50; n <= p + 50; ++n) ASSERT_LT(run.At(n) - rest, 30) << n;
    }
    EXPECT_GT(missed, 10);
    // An exact match: two missed in a row must occur at least once, and three must not.
    EXPECT_EQ(longest, 2);
}

// Only a planned double dome rises more than 2 thou (the default double-dome sensitivity)
// above the stroke before it, and each one does: the ramps of the other scenarios never trip
// the alarm by accident.
TEST(SimulatorTest, OnlyPlannedDoubleDomesJumpMoreThanTwoThou) {
    const double seconds = static_cast<double>(daq::FindScenario("demo")->TotalMs()) / 1000;
    const Stream run = Simulate("demo", seconds);
    int domes = 0;
    for (size_t i = 1; i < run.strokes.size(); ++i) {
        const auto& prev = run.strokes[i - 1];
        const auto& s = run.strokes[i];
        // A jump is judged between two neighbouring spikes. A missed stroke or vibration on either
        // side of the pair leaves nothing to compare.
        if (s.kind != daq::PlannedStroke::Kind::Spike) continue;
        if (prev.kind != daq::PlannedStroke::Kind::Spike) continue;
        // Equality tests both directions: 17 to 19.5 thou must be marked as a double dome, and a
        // marked one must jump by more than 2.
        EXPECT_EQ(s.thou - prev.thou > 2, s.doubleDome) << "stroke at " << s.peakSample;
        domes += s.doubleDome;
    }
    EXPECT_GE(domes, 2);
}

TEST(SimulatorTest, TheDemoShowsEveryFeatureWithinAFewMinutes) {
    const daq::Scenario& demo = *daq::FindScenario("demo");
    EXPECT_LE(demo.TotalMs(), 4 * 60 * 1000);
    const Stream run = Simulate("demo", static_cast<double>(demo.TotalMs()) / 1000, 4);
    bool over = false, under = false, shaking = false, missing = false, dome = false;
    bool stop = false, gap = false;
    for (size_t i = 0; i < run.strokes.size(); ++i) {
        const auto& s = run.strokes[i];
        const bool spike = s.kind == daq::PlannedStroke::Kind::Spike;
        over = over || (spike && s.thou > 31);
        under = under || (spike && s.thou < 4);
        shaking = shaking || s.kind == daq::PlannedStroke::Kind::Vibration;
        missing = missing || s.kind == daq::PlannedStroke::Kind::Missed;
        dome = dome || s.doubleDome;
        // 40000 samples are 4 seconds.
        if (i > 0) stop = stop || s.peakSample - run.strokes[i - 1].peakSample >= 40000;
        if (run.Inside(s)) {
            const double volts = run.RestBefore(static_cast<int64_t>(s.peakSample)) *
                                 kVoltsPerCode - 10;
            // One volt above the usual 2 V, which is a sensor moved by about 0.38 mm.
            gap = gap || volts > 3.0;
        }
    }
    EXPECT_TRUE(over) << "over spec";
    EXPECT_TRUE(under) << "under spec";
    EXPECT_TRUE(shaking) << "vibration";
    EXPECT_TRUE(missing) << "missed strokes";
    EXPECT_TRUE(dome) << "double dome";
    EXPECT_TRUE(stop) << "a stop of several seconds";
    EXPECT_TRUE(gap) << "sensor gap";
}

TEST(SimulatorTest, SensorGapLeavesTheBandAboveAndBelow) {
    const Stream run = Simulate("sensor-gap", 31);
    // The starting values fail both checks below, so a run without usable strokes cannot pass.
    double highest = 0, lowest = 10;
    for (const auto& s : run.strokes) {
        if (!run.Inside(s)) continue;
        const auto p = static_cast<int64_t>(s.peakSample);
        const double volts = run.RestBefore(p) * kVoltsPerCode - 10;
        highest = std::max(highest, volts);
        lowest = std::min(lowest, volts);
    }
    EXPECT_GT(highest, 3.2);
    EXPECT_LT(lowest, 0.8);
}

TEST(SimulatorTest, MovingTheSensorRaisesTheRestLevelBySensitivityVoltsPerMm) {
    auto sim = daq::Simulator::Create({"steady", 1, kSensitivity}, nullptr);
    const int before = sim->Level();
    sim->MoveSensor(0.5);
    // 0.5 mm * 2.6 V/mm = 1.3 V, about 4260 codes. No Read comes between, so the move must show in
    // Level at once.
    EXPECT_NEAR(sim->Level() - before, 0.5 * kSensitivity / kVoltsPerCode, 1.0);
}

}  // namespace
