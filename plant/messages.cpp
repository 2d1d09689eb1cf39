/*
 * Builds the JSON texts that the publisher sends for the monitor's status, state, strokes and
 * events. Small helpers write one value or one group, and the public functions join the pieces by
 * hand, so a comma or brace often sits at the edge of a neighbouring literal. In the state message
 * an unknown value is written as null and its key stays, so a reader finds the same top-level keys
 * every time. Nothing is kept between calls.
 */
#include "plant/messages.h"

#include "eventlog/log_export.h"

namespace plant {

namespace {

std::string OrNull(const std::optional<double>& v, const char* format) {
    return v ? eventlog::NumberText(*v, format) : "null";
}

std::string Output(int level, const char* high, const char* low) {
    // The negative test must come first: -1 is nonzero and would otherwise be written as "high".
    if (level < 0) return "null";
    return std::string("\"") + (level ? high : low) + '"';
}

std::string Counts(const eventlog::StrokeCounts& c) {
    // The slot numbers alone tie a name to its class. If the order of byClass changes, these must
    // change with it, as the compiler would not notice counts under the wrong names.
    return "{\"strokes\":" + std::to_string(c.strokes) +
           ",\"inSpec\":" + std::to_string(c.byClass[0]) +
           ",\"over\":" + std::to_string(c.byClass[1]) +
           ",\"under\":" + std::to_string(c.byClass[2]) +
           ",\"doubleDome\":" + std::to_string(c.byClass[3]) +
           ",\"zeroRecord\":" + std::to_string(c.byClass[4]) + '}';
}

std::string CountersJson(const eventlog::Counters& c) {
    using eventlog::IsoTimeText;
    // The enumerator itself is the index into alarms, so the names below follow the enum if it is
    // renumbered.
    const auto alarm = [&](eventlog::Alarm a) { return std::to_string(c.alarms[static_cast<int>(a)]); };
    return "{\"shiftStart\":\"" + IsoTimeText(c.shiftStartUs) + "\",\"dayStart\":\"" +
           IsoTimeText(c.dayStartUs) + "\",\"monitorStart\":\"" + IsoTimeText(c.sinceUs) +
           "\",\"shift\":" + Counts(c.shift) + ",\"today\":" + Counts(c.today) +
           ",\"sinceStart\":" + Counts(c.sinceStart) +
           ",\"shiftAlarms\":{\"overSpec\":" + alarm(eventlog::Alarm::OverSpec) +
           ",\"underSpec\":" + alarm(eventlog::Alarm::UnderSpec) +
           ",\"doubleDome\":" + alarm(eventlog::Alarm::DoubleDome) +
           ",\"sensorGap\":" + alarm(eventlog::Alarm::SensorGap) +
           ",\"pressStopped\":" + alarm(eventlog::Alarm::PressStopped) + "}}";
}

// A bare member without outer braces or a trailing comma: StateJson and StrokesJson place it
// inside their own object and add the comma that follows.
constexpr const char* kUnits =
    "\"units\":{\"overtravel\":\"thou\",\"speed\":\"cans/min\",\"restVolts\":\"V\"}";

}  // namespace

bool MonitorState::SameAs(const MonitorState& o) const {
    // A field added to MonitorState belongs here too. Left out, a change in it alone would not
    // prompt a message, and would wait for the publisher's periodic one.
    return headline == o.headline && detail == o.detail && banners == o.banners &&
           sensorGap == o.sensorGap && restVolts == o.restVolts &&
           protectionEnabled == o.protectionEnabled && protectionArmed == o.protectionArmed &&
           alarmOutput == o.alarmOutput && lastOvertravel == o.lastOvertravel &&
           lastSpeed == o.lastSpeed && topLimit == o.topLimit && lowLimit == o.lowLimit &&
           unitShown == o.unitShown;
}

std::string StatusJson(bool online, std::optional<int64_t> timeUs) {
    std::string json = std::string("{\"status\":\"") + (online ? "online" : "offline") + '"';
    if (timeUs) json += ",\"time\":\"" + eventlog::IsoTimeText(*timeUs) + '"';
    return json + '}';
}

// Built by appending: one long chain of + makes GCC 12 see overlaps that are not there.
std::string StateJson(const MonitorState& s, const eventlog::Counters* counters) {
    using eventlog::JsonString;
    std::string json = "{\"time\":\"";
    json += eventlog::IsoTimeText(s.timeUs);
    json += "\",";
    json += kUnits;
    json += ",\"unitShown\":";
    json += JsonString(s.unitShown);
    json += ",\"state\":";
    json += JsonString(s.headline);
    json += ",\"detail\":";
    json += JsonString(s.detail);
    json += ",\"banners\":[";
    for (size_t i = 0; i < s.banners.size(); ++i) {
        if (i) json += ',';
        json += JsonString(s.banners[i]);
    }
    json += "],\"sensorGap\":";
    json += s.sensorGap < 0 ? "null" : s.sensorGap ? "\"bad\"" : "\"good\"";
    json += ",\"restVolts\":";
    json += OrNull(s.restVolts, "%.3f");
    json += ",\"protection\":{\"enabled\":";
    json += s.protectionEnabled ? "true" : "false";
    json += ",\"armed\":";
    json += s.protectionArmed < 0 ? "null" : s.protectionArmed ? "true" : "false";
    json += "},\"alarmOutput\":";
    json += Output(s.alarmOutput, "high", "low");
    json += ",\"lastOvertravel\":";
    json += OrNull(s.lastOvertravel, "%.2f");
    json += ",\"lastSpeed\":";
    json += (s.lastSpeed ? std::to_string(*s.lastSpeed) : std::string("null"));
    json += ",\"limits\":{\"top\":";
    json += std::to_string(s.topLimit);
    json += ",\"low\":";
    json += std::to_string(s.lowLimit);
    json += "},\"counters\":";
    // The publisher passes no counters while it has no log open, and the state still goes out.
    json += counters ? CountersJson(*counters) : std::string("null");
    return json + '}';
}

std::string StrokesJson(std::span<const eventlog::Stroke> strokes) {
    // An empty span still gives a complete message, with "strokes":[].
    std::string json = std::string("{") + kUnits + ",\"strokes\":[";
    bool first = true;
    for (const eventlog::Stroke& k : strokes) {
        if (!first) json += ',';
        json += eventlog::StrokeJson(k);
        first = false;
    }
    return json + "]}";
}

// The log's own event object, with the unit of its value in front.
std::string EventJson(const eventlog::Event& e) {
    // Dropping the first character removes the inner object's opening brace, so its members
    // continue ours: {"id":7} becomes {"units":{"value":"V"},"id":7}. This needs an object with at
    // least one member, or the comma would be left dangling.
    return "{\"units\":{\"value\":\"V\"}," + eventlog::EventJson(e).substr(1);
}

}  // namespace plant
