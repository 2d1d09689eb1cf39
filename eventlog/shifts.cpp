/*
 * Turns shift times into moments in UTC microseconds and counts strokes and alarms from them.
 * ParseShiftStarts yields sorted minutes after midnight, which ShiftStartUs places on the local
 * calendar through LocalTimeUs. Count reads whole periods from the store; RunningCounters::Update
 * begins with such a count, then adds newer records and remembers the last stroke number and event
 * id taken in. The alarm conditions stand both in Count and in AlarmOf, so they must change
 * together or running totals drift from a fresh count.
 */
#include "eventlog/shifts.h"

#include <algorithm>
#include <array>
#include <ctime>

#include "platform/os/numeric.h"

namespace eventlog {

namespace {

// The message in ParseShiftStarts spells this number out, so both change together.
constexpr size_t kMostShifts = 12;

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Local midnight of the day `t` falls in, `dayOffset` days on, plus `minutes`; through mktime
// so that a day of a clock change still starts at its midnight.
int64_t LocalTimeUs(std::time_t t, int dayOffset, int minutes) {
    std::tm tm{};
    ::localtime_r(&t, &tm);
    // May leave the month: on the 1st, an offset of -1 gives day 0, which mktime turns into the
    // last day of the month before.
    tm.tm_mday += dayOffset;
    tm.tm_hour = minutes / 60;
    tm.tm_min = minutes % 60;
    tm.tm_sec = 0;
    // localtime_r set this for t, but the wanted moment may lie across a clock change; -1 has
    // mktime work it out.
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm)) * 1'000'000;
}

// Rounds down, also before 1970: plain division would turn -1 us into second 0, while this gives
// -1,000,000 / 1,000,000 = -1.
std::time_t Seconds(int64_t us) {
    return static_cast<std::time_t>(us >= 0 ? us / 1'000'000 : (us - 999'999) / 1'000'000);
}

}  // namespace

// Collects into a local list and assigns *minutes at the end, so a refused text leaves the
// caller's list as it was.
bool ParseShiftStarts(std::string_view text, std::vector<int>* minutes, std::string* error) {
    std::vector<int> read;
    while (true) {
        const size_t comma = text.find(',');
        const std::string_view item = Trim(text.substr(0, comma));
        int h = -1, m = -1;
        // The size test comes first, so item[2] and both substr calls stay inside the item. "6:00"
        // fails on it, and so does the empty item after a trailing comma.
        if (!(item.size() == 5 && item[2] == ':' && num::Parse(item.substr(0, 2), &h) &&
              num::Parse(item.substr(3, 2), &m) && h <= 23 && m <= 59)) {
            *error = "shifts must be times of day as HH:MM, separated by commas";
            return false;
        }
        read.push_back(h * 60 + m);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    // Brings equal times side by side for adjacent_find: 14:00, 06:00, 14:00 becomes 360, 840, 840
    // and is refused.
    std::sort(read.begin(), read.end());
    if (std::adjacent_find(read.begin(), read.end()) != read.end() || read.size() > kMostShifts) {
        *error = "shifts must be distinct, at most 12";
        return false;
    }
    *minutes = read;
    return true;
}

std::string ShiftStartsText(const std::vector<int>& minutes) {
    std::string text;
    for (int m : minutes) {
        char item[16];
        std::snprintf(item, sizeof item, "%02d:%02d", m / 60, m % 60);
        text += (text.empty() ? "" : ", ") + std::string(item);
    }
    return text;
}

// Keeps the latest of yesterday's and today's starts that is not after nowUs. At 05:00 with 06:00,
// 14:00 and 22:00, today's all lie ahead, so yesterday's 22:00 wins. An empty list falls back to
// local midnight.
int64_t ShiftStartUs(int64_t nowUs, const std::vector<int>& minutes) {
    const std::time_t t = Seconds(nowUs);
    int64_t best = INT64_MIN;
    for (int day = -1; day <= 0; ++day)
        for (int m : minutes) {
            const int64_t start = LocalTimeUs(t, day, m);
            if (start <= nowUs) best = std::max(best, start);
        }
    return best == INT64_MIN ? DayStartUs(nowUs) : best;
}

int64_t DayStartUs(int64_t nowUs) { return LocalTimeUs(Seconds(nowUs), 0, 0); }

// The first three are matched against the detail of logged banner events, so rewording one stops
// older records from counting.
std::string_view AlarmName(Alarm a) {
    static constexpr std::array<std::string_view, kAlarmKinds> names = {
        "Over Spec", "Under Spec", "Double Dome", "Sensor Gap", "Press Stopped"};
    return names[static_cast<size_t>(a)];
}

Counters Count(Store& store, int64_t nowUs, const std::vector<int>& shiftStarts, int64_t sinceUs) {
    Counters c;
    c.shiftStartUs = ShiftStartUs(nowUs, shiftStarts);
    c.dayStartUs = DayStartUs(nowUs);
    c.sinceUs = sinceUs;
    // Up to the end of time: a stroke stamped in this very microsecond counts. The three periods
    // share that end, so the stretches between their starts are counted once each and summed:
    // every stroke is read once, not up to three times.
    std::array<int64_t, 3> edges = {c.shiftStartUs, c.dayStartUs, sinceUs};
    std::sort(edges.begin(), edges.end());
    std::array<StrokeCounts, 3> stretch;
    for (size_t i = 0; i < edges.size(); ++i) {
        // Of two equal edges the first keeps zero counts and the last carries the stretch, so
        // nothing is summed twice.
        if (i + 1 < edges.size() && edges[i] == edges[i + 1]) continue;
        stretch[i] = store.CountStrokes(edges[i], i + 1 < edges.size() ? edges[i + 1] : INT64_MAX);
    }
    // Adds the stretches that begin at or after start. With the day at 00:00, the monitor's start
    // at 10:00 and the shift at 14:00, today sums all three, sinceStart the last two and shift
    // just the last.
    const auto countFrom = [&](int64_t start) {
        StrokeCounts sum;
        for (size_t i = 0; i < edges.size(); ++i) {
            if (edges[i] < start) continue;
            sum.strokes += stretch[i].strokes;
            for (int k = 0; k < kStrokeClasses; ++k) sum.byClass[k] += stretch[i].byClass[k];
        }
        return sum;
    };
    c.shift = countFrom(c.shiftStartUs);
    c.today = countFrom(c.dayStartUs);
    c.sinceStart = countFrom(sinceUs);
    for (int a = 0; a < 3; ++a)
        c.alarms[a] = store.CountEvents(EventKind::Banner, "shown", AlarmName(static_cast<Alarm>(a)),
                                        c.shiftStartUs, INT64_MAX);
    c.alarms[3] = store.CountEvents(EventKind::SensorGap, "bad", "", c.shiftStartUs, INT64_MAX);
    c.alarms[4] = store.CountEvents(EventKind::PressStopped, "stopped", "", c.shiftStartUs, INT64_MAX);
    return c;
}

std::optional<Alarm> AlarmOf(const Event& e) {
    if (e.kind == EventKind::Banner && e.action == "shown") {
        for (Alarm a : {Alarm::OverSpec, Alarm::UnderSpec, Alarm::DoubleDome})
            if (e.detail == AlarmName(a)) return a;
    }
    if (e.kind == EventKind::SensorGap && e.action == "bad") return Alarm::SensorGap;
    if (e.kind == EventKind::PressStopped && e.action == "stopped") return Alarm::PressStopped;
    return std::nullopt;
}

const Counters& RunningCounters::Update(Store& store, int64_t nowUs,
                                        const std::vector<int>& shiftStarts, int64_t sinceUs) {
    Counters& c = counters_;
    StoreError error;
    // Adding new records cannot take old ones out, so a moved start, as when the shift start goes
    // from 06:00 to 14:00, needs a full count.
    if (strokeSeq_ < 0 || c.shiftStartUs != ShiftStartUs(nowUs, shiftStarts) ||
        c.dayStartUs != DayStartUs(nowUs) || c.sinceUs != sinceUs) {
        // The counts and the numbers they reach from one snapshot of the log.
        if (!store.BeginRead(&error)) return c;
        c = Count(store, nowUs, shiftStarts, sinceUs);
        strokeSeq_ = store.LastStrokeSeq();
        eventId_ = store.LastEventId();
        store.EndRead();
        return c;
    }
    constexpr int64_t kPerRead = 10'000;
    for (std::vector<Stroke> strokes;; strokes.clear()) {
        if (!store.StrokesAfter(strokeSeq_, kPerRead, &strokes, &error)) return c;
        for (const Stroke& k : strokes) {
            for (auto [start, counts] : {std::pair{c.shiftStartUs, &c.shift},
                                         std::pair{c.dayStartUs, &c.today},
                                         std::pair{c.sinceUs, &c.sinceStart}}) {
                if (k.timeUs < start) continue;
                ++counts->strokes;
                ++counts->byClass[static_cast<int>(k.cls)];
            }
            // Moves on with each stroke counted, so if a later page fails, the next update resumes
            // right after it without skipping or repeating.
            strokeSeq_ = k.seq;
        }
        // A short page is the last: 25,000 new strokes come as 10,000, 10,000 and 5,000.
        if (static_cast<int64_t>(strokes.size()) < kPerRead) break;
    }
    for (std::vector<Event> events;; events.clear()) {
        if (!store.EventsAfter(eventId_, kPerRead, &events, &error)) return c;
        for (const Event& e : events) {
            const std::optional<Alarm> alarm = AlarmOf(e);
            if (alarm && e.timeUs >= c.shiftStartUs) ++c.alarms[static_cast<int>(*alarm)];
            eventId_ = e.id;
        }
        if (static_cast<int64_t>(events.size()) < kPerRead) break;
    }
    return c;
}

// The early return avoids 0 / 0. One decimal is rounded, so 9,999 of 10,000 reads "100.0 %"
// despite a stroke out of spec.
std::string InSpecText(const StrokeCounts& c) {
    if (c.strokes == 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %%", 100.0 * static_cast<double>(c.InSpec()) /
                                                   static_cast<double>(c.strokes));
    return text;
}

}  // namespace eventlog
