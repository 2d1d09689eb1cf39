/*
 * Turns strokes and events into CSV lines and JSON objects and streams a period of the store to a
 * stdio file. Stroke rows are built in a stack buffer; event rows go through strings, because
 * their free text needs quoting or escaping. The exporters hand the store a callback that formats
 * and writes one row at a time, so memory does not grow with the period. A failed write makes the
 * callback return false, which ends the read without a store error, so write and read results are
 * kept apart and both decide the outcome. ParseTimeText goes the other way, from typed text to
 * microseconds.
 */
#include "eventlog/log_export.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <ctime>

#include "platform/os/numeric.h"

namespace eventlog {

namespace {


// Civil date of a day since 1970 (Howard Hinnant's days_from_civil, inverted): no time zone and
// no library call, so that an export of millions of rows does not pay a gmtime for each.
void CivilFromDays(int64_t days, int64_t* year, unsigned* month, unsigned* day) {
    // Counts from 1 March of year 0 instead: with years that start in March, the leap day comes
    // last and shifts no other month.
    days += 719468;
    // Division truncates toward zero, so a negative day is first moved down to get the floor: -1
    // gives -146097 / 146097 = era -1, and doe stays within 0..146096.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto doe = static_cast<unsigned>(days - era * 146097);
    // Takes the leap days out before dividing by 365. Day 0 (1970-01-01) has era 4 and doe 135080,
    // so (135080 - 92 + 3 - 0) / 365 = 369.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March = 0. Day 0 goes on with doy 306, so mp is 10: January, day 1, and
    // the year 369 + 1600 + 1 = 1970.
    const unsigned mp = (5 * doy + 2) / 153;
    *day = doy - (153 * mp + 2) / 5 + 1;
    *month = mp < 10 ? mp + 3 : mp - 9;
    *year = static_cast<int64_t>(yoe) + era * 400 + (*month <= 2);
}

// Writes `v` as `width` digits, zeros in front.
char* Digits(char* p, int64_t v, int width) {
    // Fills from the right and drops digits beyond the width. `v` must not be negative, or the
    // remainders would give characters below '0'.
    for (int i = width - 1; i >= 0; --i, v /= 10) p[i] = static_cast<char>('0' + v % 10);
    return p + width;
}

// "2026-12-17T06:00:00.000125Z" into p (27 characters); the end.
char* IsoTime(char* p, int64_t timeUs) {
    constexpr int64_t kDayUs = 86'400'000'000LL;
    int64_t days = timeUs / kDayUs;
    int64_t inDay = timeUs % kDayUs;
    // A time before 1970 leaves a negative remainder: -1 becomes day -1 with 86,399,999,999, which
    // prints as 1969-12-31T23:59:59.999999Z.
    if (inDay < 0) {
        inDay += kDayUs;
        --days;
    }
    int64_t year = 0;
    unsigned month = 0, day = 0;
    CivilFromDays(days, &year, &month, &day);
    const int64_t seconds = inDay / 1'000'000;
    // The int64 range reaches years of six digits, written with a sign, so the text can grow to 30
    // characters. snprintf returns the length it wanted, hence the clamp to what 12 bytes hold
    // beside the terminator.
    if (year < 0 || year > 9999) {
        const int n = std::snprintf(p, 12, "%+06" PRId64, year);
        p += std::clamp(n, 0, 11);
    } else {
        p = Digits(p, year, 4);
    }
    *p++ = '-';
    p = Digits(p, month, 2);
    *p++ = '-';
    p = Digits(p, day, 2);
    *p++ = 'T';
    p = Digits(p, seconds / 3600, 2);
    *p++ = ':';
    p = Digits(p, seconds / 60 % 60, 2);
    *p++ = ':';
    p = Digits(p, seconds % 60, 2);
    *p++ = '.';
    p = Digits(p, inDay % 1'000'000, 6);
    *p++ = 'Z';
    return p;
}

// to_chars ignores the locale, so the decimal mark is a point and cannot be taken for the comma
// between fields.
char* Fixed(char* p, char* end, double v, int decimals) {
    return std::to_chars(p, end, v, std::chars_format::fixed, decimals).ptr;
}

}  // namespace

// Without printf: a day's export has hundreds of thousands of rows.
std::string StrokeCsv(const Stroke& k) {
    char row[160];
    char* const end = row + sizeof row;
    char* p = std::to_chars(row, end, k.seq).ptr;
    *p++ = ',';
    p = IsoTime(p, k.timeUs);
    *p++ = ',';
    p = Fixed(p, end, k.overtravel, 2);
    *p++ = ',';
    // A negative speed means none was measured. Only the digits are skipped, not the comma after
    // them, so later columns keep their place.
    if (k.speed >= 0) p = std::to_chars(p, end, k.speed).ptr;
    *p++ = ',';
    // Goes in without CsvText because no class name holds a comma, a quote or a line break; a new
    // name must keep to that.
    const std::string_view cls = ClassName(k.cls);
    p = std::copy(cls.begin(), cls.end(), p);
    *p++ = ',';
    // One byte is held back for the line break.
    p = Fixed(p, end - 1, k.restVolts, 3);
    *p++ = '\n';
    return std::string(row, p);
}

// Stroke 0 and a missing value become empty fields. The numbers bypass CsvText, which would put an
// apostrophe before a negative value.
std::string EventCsv(const Event& e) {
    return std::to_string(e.id) + ',' + IsoTimeText(e.timeUs) + ',' + CsvText(KindName(e.kind)) +
           ',' + CsvText(e.action) + ',' + CsvText(e.detail) + ',' +
           (e.stroke ? std::to_string(e.stroke) : "") + ',' +
           (e.value ? NumberText(*e.value, "%.3f") : "") + '\n';
}

namespace {

// True means stdio took every byte, perhaps only into its buffer; flushing and closing the stream
// stay with the caller.
bool Put(const std::string& text, std::FILE* out) {
    return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

constexpr const char* kWriteFailed = "the output could not be written";

}  // namespace

std::string StrokeJson(const Stroke& k) {
    return "{\"seq\":" + std::to_string(k.seq) + ",\"time\":\"" + IsoTimeText(k.timeUs) +
           "\",\"overtravel\":" + NumberText(k.overtravel, "%.2f") +
           ",\"speed\":" + (k.speed >= 0 ? std::to_string(k.speed) : "null") + ",\"class\":\"" +
           std::string(ClassName(k.cls)) + "\",\"restVolts\":" + NumberText(k.restVolts, "%.3f") + '}';
}

// Action and detail may contain line breaks; JsonString escapes them, which keeps the object on a
// single line.
std::string EventJson(const Event& e) {
    return "{\"id\":" + std::to_string(e.id) + ",\"time\":\"" + IsoTimeText(e.timeUs) +
           "\",\"kind\":" + JsonString(KindName(e.kind)) + ",\"action\":" + JsonString(e.action) +
           ",\"detail\":" + JsonString(e.detail) +
           ",\"stroke\":" + (e.stroke ? std::to_string(e.stroke) : "null") +
           ",\"value\":" + (e.value ? NumberText(*e.value, "%.3f") : "null") + '}';
}

std::string NumberText(double v, const char* format) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// IsoTime writes no terminator, so the string is built from its end pointer.
std::string IsoTimeText(int64_t timeUs) {
    char text[48];
    return std::string(text, IsoTime(text, timeUs));
}

std::optional<int64_t> ParseTimeText(std::string_view text) {
    bool utc = false;
    if (!text.empty() && (text.back() == 'Z' || text.back() == 'z')) {
        utc = true;
        text.remove_suffix(1);
    }
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // A fraction of the second, as the export and the plant's messages write times.
    int64_t micros = 0;
    // A fraction counts only after full seconds, at index 19. "2026-12-17T06:00.5" keeps its point
    // and is refused below for its length of 18.
    if (const size_t point = text.find('.'); point != std::string_view::npos && point == 19) {
        const std::string_view fraction = text.substr(20);
        if (fraction.empty() || fraction.size() > 6) return std::nullopt;
        // Pads on the right to six digits: ".5" gives 500000, ".000125" gives 125.
        for (size_t i = 0; i < 6; ++i) {
            const char c = i < fraction.size() ? fraction[i] : '0';
            if (c < '0' || c > '9') return std::nullopt;
            micros = micros * 10 + (c - '0');
        }
        text = text.substr(0, 19);
    }
    const auto field = [&text](size_t at, size_t length, int* value) {
        return text.size() >= at + length && num::Parse(text.substr(at, length), value);
    };
    // YYYY-MM-DD[(T| )HH:MM[:SS]]
    if (!(field(0, 4, &year) && text.size() >= 10 && text[4] == '-' && field(5, 2, &month) &&
          text[7] == '-' && field(8, 2, &day)))
        return std::nullopt;
    // Only lengths 10, 16 and 19 pass. The size is tested before text[13] is read, so
    // "2026-12-17T06" is refused without reading past its end.
    if (text.size() > 10) {
        if (!(text[10] == 'T' || text[10] == ' ') || !field(11, 2, &hour) || text.size() < 16 ||
            text[13] != ':' || !field(14, 2, &minute))
            return std::nullopt;
        if (text.size() > 16 && !(text.size() == 19 && text[16] == ':' && field(17, 2, &second)))
            return std::nullopt;
    }
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // Lets mktime work out whether daylight saving applies on that date; a fixed 0 would shift
    // local summer times.
    tm.tm_isdst = -1;
    // Both calls normalise `tm` in place, which the day check below relies on: 30 February comes
    // back as a day in March.
    const std::time_t t = utc ? ::timegm(&tm) : std::mktime(&tm);
    // mktime moves a 31st of a short month on: such a date is refused, not moved.
    if (t == static_cast<std::time_t>(-1) || tm.tm_mday != day) return std::nullopt;
    return static_cast<int64_t>(t) * 1'000'000 + micros;
}

std::string JsonString(std::string_view text) {
    std::string s = "\"";
    for (char c : text) {
        // Plain char may be signed; without the cast, UTF-8 bytes from 0x80 up would look negative
        // and be escaped as control characters.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            s += '\\';
            s += c;
        } else if (u < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            s += escaped;
        } else {
            s += c;
        }
    }
    return s + '"';
}

std::string CsvText(std::string_view text) {
    std::string s(text);
    // Comes before the quoting so that the apostrophe lands inside the quotes: =SUM(A1,B1) becomes
    // "'=SUM(A1,B1)".
    if (!s.empty() && (s[0] == '=' || s[0] == '+' || s[0] == '-' || s[0] == '@')) s = '\'' + s;
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string quoted = "\"";
    for (char c : s) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

namespace {

// The header, then a line a row as `forEach` hands them over.
template <typename ForEach>
bool WriteCsv(const char* header, ForEach forEach, std::FILE* out, std::string* error) {
    if (!Put(std::string(header) + '\n', out)) return *error = kWriteFailed, false;
    bool written = true;
    StoreError e;
    // The store returns true when the callback stops it, so `written` must remember the failed
    // write.
    const bool read = forEach([&](const std::string& line) { return written = Put(line, out); }, &e);
    if (!read) *error = e.text;
    else if (!written) *error = kWriteFailed;
    return read && written;
}

}  // namespace

bool WriteStrokesCsv(Store& store, int64_t fromUs, int64_t toUs, std::FILE* out, std::string* error) {
    return WriteCsv(kStrokesCsvHeader, [&](auto&& put, StoreError* e) {
        return store.ForEachStroke(fromUs, toUs, [&](const Stroke& k) { return put(StrokeCsv(k)); }, e);
    }, out, error);
}

bool WriteEventsCsv(Store& store, int64_t fromUs, int64_t toUs, std::FILE* out, std::string* error) {
    return WriteCsv(kEventsCsvHeader, [&](auto&& put, StoreError* e) {
        return store.ForEachEvent(fromUs, toUs, [&](const Event& ev) { return put(EventCsv(ev)); }, e);
    }, out, error);
}

bool WriteJson(Store& store, int64_t fromUs, int64_t toUs, JsonParts parts, std::FILE* out,
               std::string* error) {
    const auto bound = [](int64_t us, int64_t open) {
        return us == open ? std::string("null") : '"' + IsoTimeText(us) + '"';
    };
    bool written = Put("{\"from\":" + bound(fromUs, INT64_MIN) + ",\"to\":" +
                           bound(toUs, INT64_MAX), out);
    StoreError e;
    bool read = true;
    // Does nothing once a write or read has failed, so the first error is the one reported.
    const auto list = [&](const char* name, auto&& forEach) {
        if (!written || !read) return;
        written = Put(",\n\"" + std::string(name) + "\":[", out);
        bool first = true;
        read = forEach([&](const std::string& item) {
            // The separator goes before each item but the first, so no comma trails and an empty
            // period gives [].
            written = written && Put((first ? "\n" : ",\n") + item, out);
            first = false;
            return written;
        });
        written = written && Put("]", out);
    };
    // A part not asked for has no key at all, rather than an empty list.
    if (parts != JsonParts::Events) {
        list("strokes", [&](auto&& put) {
            return store.ForEachStroke(fromUs, toUs, [&](const Stroke& k) { return put(StrokeJson(k)); }, &e);
        });
    }
    // A second query: the two lists show the same state of the database only if the caller holds a
    // read transaction around the call.
    if (parts != JsonParts::Strokes) {
        list("events", [&](auto&& put) {
            return store.ForEachEvent(fromUs, toUs, [&](const Event& ev) { return put(EventJson(ev)); }, &e);
        });
    }
    // After a failed read the brackets are still closed, so the output parses although it is
    // incomplete; only the return value tells.
    written = written && Put("}\n", out);
    if (!read) *error = e.text;
    else if (!written) *error = kWriteFailed;
    return read && written;
}

}  // namespace eventlog
