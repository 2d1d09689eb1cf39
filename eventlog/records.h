// What the log keeps: strokes and events, as the program posts them and as the database gives
// them back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace eventlog {

// How the monitor judged a stroke against the limits in force when it came. A stroke that both
// jumped and left the limits is a double dome: that is the fault the tooling has.
enum class StrokeClass : uint8_t { InSpec = 0, Over = 1, Under = 2, DoubleDome = 3, ZeroRecord = 4 };
inline constexpr int kStrokeClasses = 5;

// "in spec", "over", "under", "double dome", "zero record".
std::string_view ClassName(StrokeClass c);
std::optional<StrokeClass> ClassFromName(std::string_view name);

struct Stroke {
    int64_t seq = 0;        // never repeats, also across restarts
    int64_t timeUs = 0;     // UTC, microseconds since 1970
    float overtravel = 0;   // thou, as measured
    int32_t speed = -1;     // cans a minute; -1: none measured
    StrokeClass cls = StrokeClass::InSpec;
    float restVolts = 0;    // the sensor's rest voltage at the stroke
};

enum class EventKind : uint8_t {
    Measuring,     // started, stopped (why)
    Board,         // missing, restored, stalled, restarted, scan stopped
    Banner,        // shown, gone (which, the stroke that raised it)
    SensorGap,     // bad, good (the voltage)
    AlarmOutput,   // low, high
    Protection,    // armed, disarmed, suspended, enabled, disabled
    PressStopped,  // stopped, running again
    Dialog,        // opened, closed (which)
    Setting,       // changed (which, old and new)
    Measurements,  // saved, opened, deleted (the file, the strokes)
    Lock,          // lock and PIN events, never a PIN
    Log,           // the log itself: strokes dropped, a damaged database set aside
    Config,        // the monitor's own file refused
};
inline constexpr int kEventKinds = 13;

// "measuring", "board", "banner", "sensor gap", "alarm output", "protection", "press",
// "dialog", "setting", "measurements", "lock", "log", "config".
std::string_view KindName(EventKind k);
std::optional<EventKind> KindFromName(std::string_view name);

struct Event {
    int64_t id = 0;         // the database's number; 0 before it is written
    int64_t timeUs = 0;     // UTC, microseconds since 1970
    EventKind kind = EventKind::Log;
    std::string action;     // what happened to it: "shown", "bad", "changed", ...
    std::string detail;     // which, why, old and new: free text for the reader
    int64_t stroke = 0;     // the stroke that raised it (its seq); 0: none
    std::optional<double> value;  // a measured value that goes with it (the gap's volts)
};

}  // namespace eventlog
