// The log's strokes and events as text for spreadsheets and scripts: CSV (one table each) and
// JSON. Times are UTC in ISO 8601 with microseconds ("2026-12-17T06:00:00.000125Z").
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "eventlog/log_store.h"

namespace eventlog {

std::string IsoTimeText(int64_t timeUs);
// A number by a printf format of one double ("%.2f").
std::string NumberText(double v, const char* format);

// A time as a user types it: "2026-12-17", "2026-12-17T06:00", "2026-12-17 06:00:30" in local
// time, or with a trailing "Z" in UTC; seconds may have a fraction to the microsecond, as the
// export writes them. Nothing when it is none of those.
std::optional<int64_t> ParseTimeText(std::string_view text);

// "seq,time_utc,overtravel_thou,speed_cpm,class,rest_volts" and a line a stroke; an empty
// speed when none was measured.
inline constexpr const char* kStrokesCsvHeader =
    "seq,time_utc,overtravel_thou,speed_cpm,class,rest_volts";
// "id,time_utc,kind,action,detail,stroke,value".
inline constexpr const char* kEventsCsvHeader = "id,time_utc,kind,action,detail,stroke,value";

// One stroke or event as a line of those tables, with its line break.
std::string StrokeCsv(const Stroke& stroke);
std::string EventCsv(const Event& event);

// Each writes the period [fromUs, toUs), oldest first. False, with the reason, when the
// database could not be read or the output not written.
bool WriteStrokesCsv(Store& store, int64_t fromUs, int64_t toUs, std::FILE* out, std::string* error);
bool WriteEventsCsv(Store& store, int64_t fromUs, int64_t toUs, std::FILE* out, std::string* error);

enum class JsonParts { Both, Strokes, Events };
// One object: {"from": ..., "to": ..., "strokes": [...], "events": [...]}; an open end of the
// period (INT64_MIN, INT64_MAX) is null.
bool WriteJson(Store& store, int64_t fromUs, int64_t toUs, JsonParts parts, std::FILE* out,
               std::string* error);

// One stroke or event as the JSON export writes it, a single line.
std::string StrokeJson(const Stroke& stroke);
std::string EventJson(const Event& event);

// A JSON string of UTF-8 text: quotes, backslashes and control characters escaped.
std::string JsonString(std::string_view text);

// A text field of a CSV line: quoted when it holds a comma, a quote or a line break, and kept
// from being read as a formula by a spreadsheet (a leading =, +, - or @ gets a leading ').
std::string CsvText(std::string_view text);

}  // namespace eventlog
