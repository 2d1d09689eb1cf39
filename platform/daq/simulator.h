// The simulated dome sensor: a proximity sensor facing the dome tooling of a bodymaker that
// runs a named scenario (scenario.h).
//
// The signal, at 10000 samples a second:
// - the rest level (the baseline) near 2 V, moving as the scenario says, plus a slow drift
//   of a few millivolts over minutes;
// - noise of a few codes on every sample;
// - one overtravel spike a stroke: a raised-cosine bump whose peak falls on a sample, of
//   height overtravel x 0.0254 mm x sensitivity V/mm, 2 to 15 crank degrees wide (wider for
//   more overtravel), one stroke every 600000 / cpm samples;
// - vibration instead of a spike where the scenario says so: a damped ring of 0.12 to 0.2 V
//   that swings well below the rest level straight after its first crest.
// Everything random comes from one generator seeded by the options; the stream is the same
// for the same seed whatever the sizes of the reads.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/daq/board.h"
#include "platform/daq/random.h"
#include "platform/daq/scenario.h"

namespace daq {

struct SimulatorOptions {
    std::string scenario{kDefaultScenario};
    uint64_t seed = 1;
    double sensitivity = 2.6;  // V/mm: the monitor's default setting, so strokes measure true
};

// A stroke as the simulator planned it, for whoever compares the monitor's measurements with
// what was sent.
struct PlannedStroke {
    enum class Kind { Spike, Vibration, Missed };
    Kind kind = Kind::Spike;
    uint64_t peakSample = 0;  // sample number in the stream, 0 being its first sample
    double thou = 0;          // overtravel of a spike, 0 for the other kinds
    bool doubleDome = false;  // a spike raised several thou above the plan
    double cpm = 0;           // the press's speed at this stroke
    double widthSamples = 0;  // spike: full width at its base
    double heightCodes = 0;   // spike height or vibration amplitude above the rest level
};

class Simulator final : public Board {
public:
    // Null, with the reason in *error, for an unknown scenario or a sensitivity outside
    // 0.01 to 100 V/mm.
    static std::unique_ptr<Simulator> Create(const SimulatorOptions& options, std::string* error);

    bool Present() const override { return true; }
    size_t Read(std::span<uint16_t> out) override;
    uint16_t Level() const override;
    std::string Describe() const override;

    const SimulatorOptions& Options() const { return options_; }

    // Moves the sensor mm closer to the tooling, as a user calibrating it does: the rest level
    // rises at once by mm x sensitivity volts. Safe to call while a scan runs.
    void MoveSensor(double mm);

    // Called for each stroke when it is planned, a little before its samples are read: on the
    // board's own thread in real time.
    void OnStroke(std::function<void(const PlannedStroke&)> observer);

private:
    struct Event {
        PlannedStroke::Kind kind = PlannedStroke::Kind::Spike;
        int64_t peak = 0, start = 0, end = 0;  // samples [start, end)
        double height = 0;                     // codes
        double halfWidth = 0;                  // spike, samples
        double period = 0, decay = 0;          // vibration, samples
    };

    Simulator(const Scenario& scenario, const SimulatorOptions& options);

    uint16_t NextSample();
    void EnterSegmentAt(int64_t n);
    double RestVolts(int64_t n) const;
    void PlanStroke();
    int64_t NextPeriod(double cpm);
    Event SpikeAt(int64_t peak, int64_t period, double thou) const;
    Event VibrationAt(int64_t peak);
    double EventsAt(int64_t n);

    const Scenario& scenario_;
    SimulatorOptions options_;
    Random random_;
    std::function<void(const PlannedStroke&)> observer_;
    std::atomic<double> sensorShiftVolts_{0};

    int64_t n_ = 0;  // the next sample
    size_t segment_ = 0;
    int64_t segmentStart_ = 0, segmentLength_ = 1;
    double driftVolts_ = 0;

    int64_t nextPeak_;
    int64_t periodRemainder_ = 0;  // carries the fractions of 600000 / cpm from stroke to stroke
    int missedInARow_ = 0;
    bool previousDoubleDome_ = false;
    std::array<Event, 4> events_{};
    size_t eventCount_ = 0;
};

}  // namespace daq
