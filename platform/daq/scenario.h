// Named scenarios of the simulated bodymaker: what the press does, stretch by stretch.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace daq {

// What the press does during a stretch.
enum class Press {
    Strokes,    // one overtravel spike a stroke
    Vibration,  // the press runs and shakes the sensor, but no spike
    Stopped,    // no strokes at all; the sensor rests
};

// One stretch of a scenario. Speed, overtravel and rest level move linearly from their
// "from" value at the start to their "to" value at the end.
struct Segment {
    int64_t ms = 0;
    Press press = Press::Strokes;
    double cpmFrom = 300, cpmTo = 300;      // cans per minute
    double thouFrom = 15, thouTo = 15;      // overtravel of an ordinary stroke
    double voltsFrom = 2.0, voltsTo = 2.0;  // sensor rest level
    double missChance = 0;                  // a stroke that shows no spike
    double doubleDomeChance = 0;            // a stroke several thou above the plan
};

struct Scenario {
    std::string_view name;
    std::string_view description;
    std::vector<Segment> segments;

    int64_t TotalMs() const;
};

// Every scenario, "demo" (the default) first.
std::span<const Scenario> Scenarios();
const Scenario* FindScenario(std::string_view name);

inline constexpr std::string_view kDefaultScenario = "demo";

}  // namespace daq
