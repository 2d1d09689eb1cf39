/*
 * Builds the table of press scenarios and looks them up by name. Small helpers return a Segment by
 * value: Run makes a steady stretch, and the others change a few fields of one, so that they can
 * be nested. Table assembles the stretches on its first call, and Scenarios and FindScenario hand
 * out views of that one table. Nothing smooths the step between two stretches, so a gradual change
 * needs a ramp whose ends match its neighbours.
 */
#include "platform/daq/scenario.h"

#include <array>

namespace daq {
namespace {

// ---- Building blocks ------------------------------------------------------------------------

Segment Run(int64_t ms, double thou, double volts = 2.0) {
    // Equal ends keep overtravel and rest level constant. Speed stays at the Segment default of
    // 300 cpm unless a caller changes it.
    Segment s;
    s.ms = ms;
    s.thouFrom = s.thouTo = thou;
    s.voltsFrom = s.voltsTo = volts;
    return s;
}

// Ramps stay well under the default double-dome sensitivity (2 thou from one stroke to the
// next), so that only the double-dome stretches raise that alarm.
Segment ThouRamp(int64_t ms, double from, double to) {
    Segment s = Run(ms, from);
    s.thouTo = to;
    return s;
}

Segment VoltsRamp(int64_t ms, double from, double to) {
    Segment s = Run(ms, 15, from);
    s.voltsTo = to;
    return s;
}

Segment SpeedRamp(int64_t ms, double from, double to) {
    Segment s = Run(ms, 15);
    s.cpmFrom = from;
    s.cpmTo = to;
    return s;
}

// The rest level stays at 2.0 V, and the time still counts towards the scenario's length.
Segment Stop(int64_t ms) {
    Segment s = Run(ms, 0);
    s.press = Press::Stopped;
    return s;
}

Segment Shake(int64_t ms) {
    Segment s = Run(ms, 0);
    s.press = Press::Vibration;
    return s;
}

Segment WithMisses(Segment s, double chance) {
    s.missChance = chance;
    return s;
}

Segment WithDoubleDomes(Segment s, double chance) {
    s.doubleDomeChance = chance;
    return s;
}

// ---- The scenarios --------------------------------------------------------------------------

std::vector<Segment> Demo() {
    // Adds up to 176,600 ms. The last stretch ends at 15 thou, 2.0 V and 300 cpm, where the first
    // begins, so the signal does not jump when the round starts again.
    return {
        Run(20000, 15),
        ThouRamp(15000, 15, 34), Run(8000, 34),   // over the top limit
        ThouRamp(20000, 34, 3), Run(8000, 3),     // under the low limit: small spikes
        ThouRamp(8000, 3, 15),
        WithDoubleDomes(Run(20000, 15), 0.05),
        WithMisses(Run(15000, 15), 0.1),
        Shake(8000), Run(5000, 15),               // zero-overtravel strokes
        Stop(5000), SpeedRamp(3000, 150, 300), Run(5000, 15),
        VoltsRamp(300, 2.0, 3.5), Run(6000, 15, 3.5), VoltsRamp(300, 3.5, 2.0),
        VoltsRamp(15000, 2.0, 2.5), VoltsRamp(15000, 2.5, 2.0),
    };
}

const std::array<Scenario, 11>& Table() {
    // Built once and then left unchanged, so pointers and spans into it stay valid while the
    // program runs. The array size must grow with the list: a size too large would leave a
    // nameless scenario without segments.
    static const std::array<Scenario, 11> table = {{
        {"demo", "the default: every scenario in turn, about three minutes a round", Demo()},
        {"steady", "300 cpm, 15 thou, every stroke in spec", {Run(60000, 15)}},
        {"drift", "overtravel drifts over the top limit, down under the low limit and back",
         {Run(5000, 15), ThouRamp(30000, 15, 35), Run(5000, 35), ThouRamp(50000, 35, 2),
          Run(5000, 2), ThouRamp(20000, 2, 15)}},
        {"over-limit", "overtravel climbs to 36 thou, over the top limit, and stays",
         {Run(5000, 15), ThouRamp(10000, 15, 36), Run(30000, 36), ThouRamp(10000, 36, 15)}},
        {"under-limit", "overtravel falls to 3 thou, under the low limit, and stays",
         {Run(5000, 15), ThouRamp(10000, 15, 3), Run(30000, 3), ThouRamp(10000, 3, 15)}},
        {"double-dome", "in spec, now and then a stroke 4 to 8 thou above the one before",
         {WithDoubleDomes(Run(60000, 15), 0.04)}},
        {"missed", "in spec, with single and double missed strokes",
         {WithMisses(Run(60000, 15), 0.08)}},
        {"stops", "the press stops for 5 and 8 seconds and runs up again",
         {Run(8000, 15), Stop(5000), SpeedRamp(3000, 150, 300), Run(8000, 15), Stop(8000),
          SpeedRamp(3000, 150, 300), Run(5000, 15)}},
        {"vibration", "the press runs and vibrates, but shows no overtravel spike",
         {Shake(30000)}},
        {"sensor-gap", "the rest voltage leaves the 1 to 3 V band, above and below, and returns",
         {Run(6000, 15), VoltsRamp(300, 2.0, 3.5), Run(8000, 15, 3.5),
          VoltsRamp(300, 3.5, 2.0), Run(5000, 15), VoltsRamp(300, 2.0, 0.6),
          Run(8000, 15, 0.6), VoltsRamp(300, 0.6, 2.0)}},
        {"baseline-drift", "the rest voltage wanders slowly between 1.4 and 2.6 V",
         {VoltsRamp(30000, 2.0, 2.6), VoltsRamp(40000, 2.6, 1.4), VoltsRamp(30000, 1.4, 2.0)}},
    }};
    return table;
}

}  // namespace

int64_t Scenario::TotalMs() const {
    int64_t total = 0;
    for (const Segment& s : segments) total += s.ms;
    return total;
}

std::span<const Scenario> Scenarios() { return Table(); }

const Scenario* FindScenario(std::string_view name) {
    // The match is exact, letter case included; an unknown name gives null, which
    // Simulator::Create turns into an error.
    for (const Scenario& s : Table()) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

}  // namespace daq
