// Shifts and the counters of the Events window, counted from the log so that a restart
// resets nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "eventlog/log_store.h"

namespace eventlog {

// Minutes after local midnight at which a shift starts: 06:00, 14:00 and 22:00 unless
// monitor.cfg says otherwise.
inline const std::vector<int> kDefaultShiftStarts = {6 * 60, 14 * 60, 22 * 60};

// "06:00, 14:00, 22:00" and back. Parse: one to twelve distinct times, any order; false, with
// the reason, otherwise.
bool ParseShiftStarts(std::string_view text, std::vector<int>* minutes, std::string* error);
std::string ShiftStartsText(const std::vector<int>& minutes);

// The start of the shift that `nowUs` falls in (the last start at or before it, yesterday's
// when none today), and of the local day.
int64_t ShiftStartUs(int64_t nowUs, const std::vector<int>& minutes);
int64_t DayStartUs(int64_t nowUs);

// The alarms the Events window counts, in the order it shows them.
enum class Alarm { OverSpec, UnderSpec, DoubleDome, SensorGap, PressStopped };
inline constexpr int kAlarmKinds = 5;
std::string_view AlarmName(Alarm a);  // "Over Spec", ..., "Sensor Gap", "Press Stopped"

struct Counters {
    int64_t shiftStartUs = 0, dayStartUs = 0, sinceUs = 0;
    StrokeCounts shift, today, sinceStart;
    int64_t alarms[kAlarmKinds] = {};  // this shift
};

// sinceUs: the monitor's start.
Counters Count(Store& store, int64_t nowUs, const std::vector<int>& shiftStarts, int64_t sinceUs);

// The alarm an event counts as, if any: a banner shown, the sensor gap gone bad, the press
// stopped.
std::optional<Alarm> AlarmOf(const Event& event);

// Counters kept up to date as the log grows, for a reader that wants them often: counted afresh
// at the first update and whenever a new shift or day has begun, and otherwise by adding only
// the strokes and events written since (the log writes both in the order of their numbers).
class RunningCounters {
public:
    // The counters as of nowUs. When the log cannot be read they stay as they were.
    const Counters& Update(Store& store, int64_t nowUs, const std::vector<int>& shiftStarts,
                           int64_t sinceUs);

private:
    Counters counters_;
    int64_t strokeSeq_ = -1;  // every stroke up to this one is counted; -1 before the first count
    int64_t eventId_ = 0;
};

// The percentage of strokes in spec, "-" with no strokes: "98.7 %".
std::string InSpecText(const StrokeCounts& c);

}  // namespace eventlog
