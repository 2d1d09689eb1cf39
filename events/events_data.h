// What the Events window shows, read from the log in one go: the counters, the events of the
// chosen period and kinds, newest first, and the rest voltage of this shift. Pure logic over an
// eventlog::Store, so that the window only draws what was read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "eventlog/log_store.h"
#include "eventlog/shifts.h"

namespace events {

// Where the window reads from and what "this shift" and "since start" mean.
struct Source {
    std::string databasePath;      // the log's native path; empty: the log is off
    std::vector<int> shiftStarts;  // minutes after local midnight
    int64_t monitorStartUs = 0;    // UTC microseconds: "since start"
};

enum class Period { Shift, Today, Week, All };
inline constexpr int kPeriods = 4;
// "This shift", "Today", "7 days", "All".
const char* PeriodName(Period p);

struct TimeRange {
    int64_t fromUs = 0;  // inclusive
    int64_t toUs = 0;    // exclusive
};
// The period up to and including `nowUs`. "7 days" starts at local midnight six days back, so
// that it holds today and the six days before; "All" starts at the beginning of time.
TimeRange PeriodRange(Period p, int64_t nowUs, const std::vector<int>& shiftStarts);

// The 13 kinds in four groups an operator tells apart at a glance.
enum class KindGroup { Alarms, Machine, Operator, Log };
inline constexpr int kKindGroups = 4;
const char* KindGroupName(KindGroup g);  // "Alarms", "Machine", "Operator", "Log"
KindGroup GroupOf(eventlog::EventKind kind);
// The EventFilter kinds mask of the groups whose bit (1 << group) is set in `groups`.
uint32_t KindMask(uint32_t groups);
inline constexpr uint32_t kAllGroups = (1u << kKindGroups) - 1;

// The list shows at most this many events; the export has them all.
inline constexpr int64_t kMostListed = 1000;

struct View {
    Period period = Period::Shift;
    uint32_t groups = kAllGroups;
};

struct Snapshot {
    // Empty when the log was read; otherwise the sentence the window shows instead.
    std::string problem;
    int64_t nowUs = 0;
    eventlog::Counters counters;
    std::vector<eventlog::Event> events;  // newest first
    bool moreEvents = false;              // kMostListed were shown and there are more
    std::vector<eventlog::TrendPoint> trend;
    int64_t trendFromUs = 0, trendToUs = 0;
    int trendBuckets = 0;
};

// Opens the database read-only and reads everything the window shows at `nowUs`. A log that
// is off, a missing file and a damaged one each give their sentence in `problem`.
Snapshot ReadSnapshot(const Source& source, const View& view, int64_t nowUs, int trendBuckets);

// Local time as the window and the file names show it.
std::string LocalTimeText(int64_t timeUs);       // "17 Dec 14:03:22"
std::string LocalClockText(int64_t timeUs);      // "14:03"
std::string LocalDateTimeText(int64_t timeUs);   // "17 Dec 2026 14:03"
std::string FileTimeText(int64_t timeUs);        // "20261217-1403"

}  // namespace events
