/*
 * Gathers what an events view shows into one Snapshot and formats times for it. ReadSnapshot opens
 * the log read-only, takes the counters, then lists the events that PeriodRange and KindMask
 * select from the view, and last reads the voltage trend. When the log is off, absent or
 * unreadable it returns early with a sentence in problem and nothing read. Periods are computed in
 * local time, while the ranges passed to the store are UTC microseconds.
 */
#include "events/events_data.h"

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <ctime>

namespace events {

namespace {

std::tm LocalTm(int64_t timeUs) {
    // Division rounds toward zero, so negative times are shifted first to land in the second they
    // belong to.
    const auto seconds =
        static_cast<std::time_t>(timeUs >= 0 ? timeUs / 1'000'000 : (timeUs - 999'999) / 1'000'000);
    std::tm tm{};
    ::localtime_r(&seconds, &tm);
    return tm;
}

// strftime returns 0 when the result does not fit in 64 bytes, which gives an empty string here.
std::string Formatted(int64_t timeUs, const char* format) {
    const std::tm tm = LocalTm(timeUs);
    char text[64];
    const size_t n = std::strftime(text, sizeof text, format, &tm);
    return std::string(text, n);
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

const char* PeriodName(Period p) {
    static constexpr std::array<const char*, kPeriods> names = {"This shift", "Today", "7 days",
                                                                "All"};
    return names[static_cast<size_t>(p)];
}

TimeRange PeriodRange(Period p, int64_t nowUs, const std::vector<int>& shiftStarts) {
    // The end is exclusive, so one microsecond more keeps a record stamped exactly nowUs in the
    // range.
    const int64_t to = nowUs + 1;
    switch (p) {
        case Period::Shift: return {eventlog::ShiftStartUs(nowUs, shiftStarts), to};
        case Period::Today: return {eventlog::DayStartUs(nowUs), to};
        case Period::Week: {
            // Six local midnights back, one day at a time, so that a clock change is a day too.
            int64_t start = eventlog::DayStartUs(nowUs);
            // start - 1 is the last microsecond of the day before, and DayStartUs takes it to that
            // day's midnight. From 15 May the six steps reach 9 May, seven calendar days with
            // today.
            for (int day = 0; day < 6; ++day) start = eventlog::DayStartUs(start - 1);
            return {start, to};
        }
        case Period::All: return {INT64_MIN, to};
    }
    return {nowUs, to};
}

const char* KindGroupName(KindGroup g) {
    static constexpr std::array<const char*, kKindGroups> names = {"Alarms", "Machine",
                                                                   "Operator", "Log"};
    return names[static_cast<size_t>(g)];
}

// Without a default label, compilers that check enum switches can point out a new kind with no
// group. The return after the switch catches values outside the enum.
KindGroup GroupOf(eventlog::EventKind kind) {
    using eventlog::EventKind;
    switch (kind) {
        case EventKind::Banner:
        case EventKind::SensorGap:
        case EventKind::AlarmOutput:
        case EventKind::PressStopped:
        case EventKind::Protection: return KindGroup::Alarms;
        case EventKind::Measuring:
        case EventKind::Board: return KindGroup::Machine;
        case EventKind::Dialog:
        case EventKind::Setting:
        case EventKind::Measurements:
        case EventKind::Lock: return KindGroup::Operator;
        case EventKind::Log:
        case EventKind::Config: return KindGroup::Log;
    }
    return KindGroup::Log;
}

// Translates group bits into the kind bits EventFilter expects. Machine alone covers kinds 0 and
// 1, Measuring and Board, and so gives 3; no groups give 0, which selects no kind. The loop relies
// on kinds being numbered from 0 without gaps.
uint32_t KindMask(uint32_t groups) {
    uint32_t mask = 0;
    for (int k = 0; k < eventlog::kEventKinds; ++k) {
        const auto group = static_cast<uint32_t>(GroupOf(static_cast<eventlog::EventKind>(k)));
        if (groups & (1u << group)) mask |= 1u << k;
    }
    return mask;
}

Snapshot ReadSnapshot(const Source& source, const View& view, int64_t nowUs, int trendBuckets) {
    Snapshot s;
    s.nowUs = nowUs;
    if (source.databasePath.empty()) {
        s.problem = "The event log is switched off, so there are no counters or events to show.";
        return s;
    }
    if (!IsRegularFile(source.databasePath)) {
        s.problem = "There is no event log yet: nothing has been logged on this monitor.";
        return s;
    }
    eventlog::StoreError error;
    const std::unique_ptr<eventlog::Store> store =
        eventlog::Store::Open(source.databasePath, eventlog::Store::Access::ReadOnly, &error);
    if (!store) {
        s.problem = "The event log cannot be read (" + error.text + ").";
        return s;
    }
    s.counters = eventlog::Count(*store, nowUs, source.shiftStarts, source.monitorStartUs);
    const TimeRange range = PeriodRange(view.period, nowUs, source.shiftStarts);
    eventlog::EventFilter filter;
    filter.fromUs = range.fromUs;
    filter.toUs = range.toUs;
    filter.kinds = KindMask(view.groups);
    // One more than is shown, so that an extra row proves there are more without a separate count.
    filter.limit = kMostListed + 1;
    s.events = store->Events(filter);
    if (static_cast<int64_t>(s.events.size()) > kMostListed) {
        // Events come newest first, so the row cut off is the oldest.
        s.events.resize(static_cast<size_t>(kMostListed));
        s.moreEvents = true;
    }
    // The trend covers the current shift whatever period the view lists, starting where the
    // shift's counters do.
    s.trendFromUs = s.counters.shiftStartUs;
    s.trendToUs = nowUs + 1;
    s.trendBuckets = trendBuckets;
    s.trend = store->RestVoltTrend(s.trendFromUs, s.trendToUs, trendBuckets);
    return s;
}

std::string LocalTimeText(int64_t timeUs) { return Formatted(timeUs, "%d %b %H:%M:%S"); }
std::string LocalClockText(int64_t timeUs) { return Formatted(timeUs, "%H:%M"); }
std::string LocalDateTimeText(int64_t timeUs) { return Formatted(timeUs, "%d %b %Y %H:%M"); }
// Year first and without colons or spaces, so it suits a file name and sorts by time within a
// year's clock changes aside; two calls in the same minute give the same text.
std::string FileTimeText(int64_t timeUs) { return Formatted(timeUs, "%Y%m%d-%H%M"); }

}  // namespace events
