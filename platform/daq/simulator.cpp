/*
 * Generates the signal of a simulated press from a scenario, one sample at a time. Read takes its
 * codes from NextSample, which adds the rest level, the events in progress and noise, and clips
 * the sum to 16 bits. PlanStroke queues a spike or vibration ahead of its peak and tells the
 * observer; EventsAt later turns the queue into signal. The sample counter n_ is the clock, and
 * noise and chances draw on one seeded generator, so changing the order of the draws changes the
 * output.
 */
#include "platform/daq/simulator.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace daq {
namespace {

constexpr double kNoiseCodes = 2.5;          // standard deviation of the sensor noise
constexpr double kDriftVolts = 0.015;        // slow drift of the rest level, amplitude
constexpr int64_t kDriftPeriod = 970000;     // samples (97 s), unrelated to any scenario
constexpr int64_t kFirstPeak = 10000;        // the first stroke comes after one second
// At 150 cpm, the slowest speed in the scenarios, a stroke takes 4000 samples and the widest spike
// reaches 15 * 4000 / 720 = 83.3 samples to each side, so it is queued before its first sample is
// due.
constexpr int64_t kPlanAhead = 256;          // samples: more than half the widest spike
constexpr int64_t kStoppedRecheck = 1000;    // a stopped press is looked at every 0.1 s
constexpr double kJitterThou = 0.15;         // stroke to stroke, well under a double dome
constexpr double kMmPerThou = 0.0254;

double Lerp(double a, double b, double f) { return a + (b - a) * f; }

}  // namespace

uint16_t VoltsToCode(double volts) {
    const double code = kZeroVoltCode + volts / kVoltsPerCode;
    // The negated test also sends NaN to 0; converting NaN or an out-of-range value to an integer
    // would be undefined.
    if (!(code > 0)) return 0;
    if (code >= 65535) return 65535;
    return static_cast<uint16_t>(code + 0.5);
}

std::unique_ptr<Simulator> Simulator::Create(const SimulatorOptions& options,
                                             std::string* error) {
    const Scenario* scenario = FindScenario(options.scenario);
    std::string reason;
    if (!scenario) {
        reason = "unknown scenario \"" + options.scenario + "\"";
    } else if (!(options.sensitivity >= 0.01 && options.sensitivity <= 100)) {
        reason = "sensitivity must lie between 0.01 and 100 V/mm";
    }
    if (!reason.empty()) {
        if (error) *error = reason;
        return nullptr;
    }
    return std::unique_ptr<Simulator>(new Simulator(*scenario, options));
}

Simulator::Simulator(const Scenario& scenario, const SimulatorOptions& options)
    : scenario_(scenario), options_(options), random_(options.seed), nextPeak_(kFirstPeak) {
    // Segment lengths are divisors in RestVolts and PlanStroke, so none may be zero. At 10 samples
    // a millisecond, 20000 ms becomes 200000 samples.
    assert(!scenario_.segments.empty());
    for ([[maybe_unused]] const Segment& s : scenario_.segments) assert(s.ms > 0);
    segmentLength_ = scenario_.segments[0].ms * (kSampleRate / 1000);
}

std::string Simulator::Describe() const {
    char line[160];
    std::snprintf(line, sizeof line, "simulator, scenario %s, seed %llu, %.2f V/mm",
                  options_.scenario.c_str(), static_cast<unsigned long long>(options_.seed),
                  options_.sensitivity);
    return line;
}

void Simulator::MoveSensor(double mm) {
    // The shift is a running sum, so one NaN or infinity would stay in it for good.
    if (!std::isfinite(mm)) return;
    double shift = sensorShiftVolts_.load();
    // A failed exchange reloads shift, so moves made at the same time from several threads all
    // count. At 10 V/mm, 0.1 mm adds 1 V.
    while (!sensorShiftVolts_.compare_exchange_weak(shift, shift + mm * options_.sensitivity)) {
    }
}

// Replaces any earlier observer. It is called from inside Read, up to 256 samples before the
// stroke's peak.
void Simulator::OnStroke(std::function<void(const PlannedStroke&)> observer) {
    observer_ = std::move(observer);
}

// Always fills the whole span, so a Scan never takes this signal as ended. How the reads are split
// does not affect the codes.
size_t Simulator::Read(std::span<uint16_t> out) {
    for (uint16_t& code : out) code = NextSample();
    return out.size();
}

// The level without noise, spikes or vibration, at the sample to be read next.
uint16_t Simulator::Level() const {
    return VoltsToCode(RestVolts(n_));
}

// ---- The stream -----------------------------------------------------------------------------

uint16_t Simulator::NextSample() {
    // The segment is brought up to date first because both the stroke plan and the rest level read
    // it, and the stroke is planned before EventsAt so that its event can sound from its first
    // sample.
    const int64_t n = n_;
    if (n >= segmentStart_ + segmentLength_) EnterSegmentAt(n);
    // Recomputed every 64 samples: the drift moves far less than a code in that time.
    if ((n & 63) == 0) {
        const double phase = 2 * std::numbers::pi * static_cast<double>(n % kDriftPeriod);
        driftVolts_ = kDriftVolts * std::sin(phase / static_cast<double>(kDriftPeriod));
    }
    if (n >= nextPeak_ - kPlanAhead) PlanStroke();
    const double code = kZeroVoltCode + RestVolts(n) / kVoltsPerCode + EventsAt(n) +
                        kNoiseCodes * random_.Gaussianish();
    ++n_;
    if (!(code > 0)) return 0;
    if (code >= 65535) return 65535;
    return static_cast<uint16_t>(code + 0.5);
}

// The scenario starts again from its first segment when its last one ends.
void Simulator::EnterSegmentAt(int64_t n) {
    const size_t count = scenario_.segments.size();
    for (size_t step = 0; step < count && n >= segmentStart_ + segmentLength_; ++step) {
        // Moves on by the old length before that is replaced, so that boundaries stay exact.
        segmentStart_ += segmentLength_;
        segment_ = (segment_ + 1) % count;
        segmentLength_ = scenario_.segments[segment_].ms * (kSampleRate / 1000);
    }
}

double Simulator::RestVolts(int64_t n) const {
    const Segment& s = scenario_.segments[segment_];
    // Level may ask for the sample just past the segment, before NextSample has entered the next
    // one; the clamp then gives the end value.
    const double f = static_cast<double>(n - segmentStart_) / static_cast<double>(segmentLength_);
    return Lerp(s.voltsFrom, s.voltsTo, std::clamp(f, 0.0, 1.0)) + driftVolts_ +
           sensorShiftVolts_.load(std::memory_order_relaxed);
}

// ---- Strokes --------------------------------------------------------------------------------

void Simulator::PlanStroke() {
    const Segment& s = scenario_.segments[segment_];
    const double f = static_cast<double>(n_ - segmentStart_) / static_cast<double>(segmentLength_);
    // No stroke is reported and nothing is drawn. Once the press runs again, the first peak comes
    // within 1256 samples: up to 1000 until the next look, then 256 of lead.
    if (s.press == Press::Stopped) {
        nextPeak_ += kStoppedRecheck;
        periodRemainder_ = 0;
        missedInARow_ = 0;
        return;
    }
    PlannedStroke stroke;
    stroke.peakSample = static_cast<uint64_t>(nextPeak_);
    stroke.cpm = Lerp(s.cpmFrom, s.cpmTo, f);
    const int64_t period = NextPeriod(stroke.cpm);
    // A missed stroke may miss the next one too, never a third.
    const bool missed = s.press == Press::Strokes &&
                        (missedInARow_ == 1 ? random_.Chance(0.3)
                                            : missedInARow_ == 0 && random_.Chance(s.missChance));
    // After one miss the chance is a fixed 0.3, whatever the segment says; after two the count
    // returns to 0.
    missedInARow_ = missed ? missedInARow_ + 1 : 0;
    Event event;
    if (s.press == Press::Vibration) {
        stroke.kind = PlannedStroke::Kind::Vibration;
        event = VibrationAt(nextPeak_);
    } else if (missed) {
        stroke.kind = PlannedStroke::Kind::Missed;
    } else {
        stroke.thou = std::max(0.0, Lerp(s.thouFrom, s.thouTo, f) +
                                        kJitterThou * random_.Gaussianish());
        // Two in a row would make the second no jump at all.
        stroke.doubleDome = random_.Chance(s.doubleDomeChance) && !previousDoubleDome_;
        if (stroke.doubleDome) stroke.thou += random_.Range(4, 8);
        event = SpikeAt(nextPeak_, period, stroke.thou);
        stroke.widthSamples = 2 * event.halfWidth;
    }
    previousDoubleDome_ = stroke.doubleDome;
    stroke.heightCodes = event.height;
    // An event without length is not queued, and one that finds the queue full is dropped; the
    // observer is told of the stroke either way.
    if (event.end > event.start && eventCount_ < events_.size()) events_[eventCount_++] = event;
    if (observer_) observer_(stroke);
    nextPeak_ += period;
}

// Whole samples from stroke to stroke; the fractions carry over, so the mean period is exact.
int64_t Simulator::NextPeriod(double cpm) {
    constexpr int64_t kCentiCpmSamples = 600000 * 100;
    // Works in hundredths of a cpm, limited to 10 to 1000 cpm, or 60000 to 600 samples. At 225
    // cpm, 60000000 / 22500 is 2666 with 15000 left over, so from a zero remainder the periods run
    // 2666, 2667, 2667: 8000 samples for three strokes.
    const int64_t centiCpm = std::clamp<int64_t>(std::llround(cpm * 100), 1000, 100000);
    periodRemainder_ += kCentiCpmSamples % centiCpm;
    const int64_t period = kCentiCpmSamples / centiCpm + periodRemainder_ / centiCpm;
    periodRemainder_ %= centiCpm;
    return period;
}

Simulator::Event Simulator::SpikeAt(int64_t peak, int64_t period, double thou) const {
    // More overtravel, a wider spike: 2 degrees of crank for the least, 15 for 40 thou.
    const double degrees = std::clamp(2 + 13 * std::min(thou, 40.0) / 40, 2.0, 15.0);
    Event e;
    e.kind = PlannedStroke::Kind::Spike;
    e.peak = peak;
    // A period is 360 degrees, so half the width is degrees * period / 720. For 15 thou at 300 cpm
    // that is 6.875 * 2000 / 720 = 19.1 samples, giving a reach of 20.
    e.halfWidth = std::max(degrees * static_cast<double>(period) / 720, 2.5);
    const auto reach = static_cast<int64_t>(std::ceil(e.halfWidth));
    e.start = peak - reach;
    e.end = peak + reach + 1;
    e.height = thou * kMmPerThou * options_.sensitivity / kVoltsPerCode;
    return e;
}

Simulator::Event Simulator::VibrationAt(int64_t peak) {
    Event e;
    e.kind = PlannedStroke::Kind::Vibration;
    e.peak = peak;
    e.height = random_.Range(0.12, 0.2) / kVoltsPerCode;
    e.period = random_.Range(22, 30);
    e.decay = random_.Range(70, 90);
    // Starts a quarter period early, so that its first crest falls on the stroke.
    e.start = peak - std::llround(e.period / 4);
    // After 8 decay times the swing is down to about 0.03% of its height, so cutting it off leaves
    // no visible step.
    e.end = e.start + std::llround(8 * e.decay);
    return e;
}

double Simulator::EventsAt(int64_t n) {
    double sum = 0;
    // Drops finished events by moving the others down in place; kept never passes i, so no unread
    // event is overwritten. Since finished events are gone for good, n must not go back.
    size_t kept = 0;
    for (size_t i = 0; i < eventCount_; ++i) {
        const Event& e = events_[i];
        if (n >= e.end) continue;
        events_[kept++] = e;
        if (n < e.start) continue;
        if (e.kind == PlannedStroke::Kind::Spike) {
            // A raised cosine: full height at the peak, half at d = 0.5, and zero at the edges,
            // where it joins the rest level smoothly.
            const double d = static_cast<double>(n - e.peak) / e.halfWidth;
            if (d > -1 && d < 1) sum += e.height * 0.5 * (1 + std::cos(std::numbers::pi * d));
        } else {
            const double t = static_cast<double>(n - e.start);
            sum += e.height * std::exp(-t / e.decay) *
                   std::sin(2 * std::numbers::pi * t / e.period);
        }
    }
    eventCount_ = kept;
    return sum;
}

}  // namespace daq
