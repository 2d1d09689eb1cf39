// What the monitor publishes, as JSON payloads: one line each, times in UTC ISO 8601 like the
// log's export, and the units named in the message. docs/mqtt.md shows an example of each.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "eventlog/records.h"
#include "eventlog/shifts.h"

namespace plant {

// The topics under Config::TopicBase().
inline constexpr const char* kStatusTopic = "status";
inline constexpr const char* kStateTopic = "state";
inline constexpr const char* kStrokesTopic = "strokes";
inline constexpr const char* kEventsTopic = "events";

// What the screen shows, as the program's thread sees it; the publisher adds the counters.
struct MonitorState {
    int64_t timeUs = 0;
    std::string headline, detail;       // the state line
    std::vector<std::string> banners;   // shown now: "In Spec", "Over Spec", ...
    int sensorGap = -1;                 // -1 not judged yet, 0 good, 1 bad
    std::optional<double> restVolts;    // the sensor's rest level
    bool protectionEnabled = false;
    int protectionArmed = -1;           // the outputs as last written; -1 before the first
    int alarmOutput = -1;
    std::optional<double> lastOvertravel;  // thou
    std::optional<int> lastSpeed;          // cans a minute
    int topLimit = 0, lowLimit = 0;        // thou
    std::string unitShown;                 // "thou", "mm" or "inch": what the screen shows

    // Equal in all but the time: nothing new to tell.
    bool SameAs(const MonitorState& other) const;
};

// {"status":"online","time":...} or {"status":"offline"} (the broker's last will has no time).
std::string StatusJson(bool online, std::optional<int64_t> timeUs);
std::string StateJson(const MonitorState& state, const eventlog::Counters* counters);
// {"units":{...},"strokes":[...]} with the log's own stroke objects.
std::string StrokesJson(std::span<const eventlog::Stroke> strokes);
// The log's event object with the unit of its value (the sensor gap's volts).
std::string EventJson(const eventlog::Event& event);

}  // namespace plant
