#include "eventlog/log_export.h"

#include <cinttypes>
#include <ctime>

#include "platform/os/numeric.h"

namespace eventlog {

namespace {

std::string Real(double v, const char* format) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

std::string JsonString(std::string_view text) {
    std::string s = "\"";
    for (char c : text) {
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

std::string StrokeCsv(const Stroke& k) {
    return std::to_string(k.seq) + ',' + IsoTimeText(k.timeUs) + ',' +
           Real(k.overtravel, "%.2f") + ',' + (k.speed >= 0 ? std::to_string(k.speed) : "") + ',' +
           std::string(ClassName(k.cls)) + ',' + Real(k.restVolts, "%.3f") + '\n';
}

std::string EventCsv(const Event& e) {
    return std::to_string(e.id) + ',' + IsoTimeText(e.timeUs) + ',' + CsvText(KindName(e.kind)) +
           ',' + CsvText(e.action) + ',' + CsvText(e.detail) + ',' +
           (e.stroke ? std::to_string(e.stroke) : "") + ',' +
           (e.value ? Real(*e.value, "%.3f") : "") + '\n';
}

std::string StrokeJson(const Stroke& k) {
    return "{\"seq\":" + std::to_string(k.seq) + ",\"time\":\"" + IsoTimeText(k.timeUs) +
           "\",\"overtravel\":" + Real(k.overtravel, "%.2f") +
           ",\"speed\":" + (k.speed >= 0 ? std::to_string(k.speed) : "null") + ",\"class\":\"" +
           std::string(ClassName(k.cls)) + "\",\"restVolts\":" + Real(k.restVolts, "%.3f") + '}';
}

std::string EventJson(const Event& e) {
    return "{\"id\":" + std::to_string(e.id) + ",\"time\":\"" + IsoTimeText(e.timeUs) +
           "\",\"kind\":" + JsonString(KindName(e.kind)) + ",\"action\":" + JsonString(e.action) +
           ",\"detail\":" + JsonString(e.detail) +
           ",\"stroke\":" + (e.stroke ? std::to_string(e.stroke) : "null") +
           ",\"value\":" + (e.value ? Real(*e.value, "%.3f") : "null") + '}';
}

bool Put(const std::string& text, std::FILE* out) {
    return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

constexpr const char* kWriteFailed = "the output could not be written";

}  // namespace

std::string IsoTimeText(int64_t timeUs) {
    int64_t seconds = timeUs / 1'000'000;
    int64_t micros = timeUs % 1'000'000;
    if (micros < 0) {
        micros += 1'000'000;
        --seconds;
    }
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
    if (!::gmtime_r(&t, &utc)) return "?";
    char text[48];
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + n, sizeof text - n, ".%06" PRId64 "Z", micros);
    return text;
}

std::optional<int64_t> ParseTimeText(std::string_view text) {
    bool utc = false;
    if (!text.empty() && (text.back() == 'Z' || text.back() == 'z')) {
        utc = true;
        text.remove_suffix(1);
    }
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    const auto field = [&text](size_t at, size_t length, int* value) {
        return text.size() >= at + length && num::Parse(text.substr(at, length), value);
    };
    // YYYY-MM-DD[(T| )HH:MM[:SS]]
    if (!(field(0, 4, &year) && text.size() >= 10 && text[4] == '-' && field(5, 2, &month) &&
          text[7] == '-' && field(8, 2, &day)))
        return std::nullopt;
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
    tm.tm_isdst = -1;
    const std::time_t t = utc ? ::timegm(&tm) : std::mktime(&tm);
    // mktime moves a 31st of a short month on: such a date is refused, not moved.
    if (t == static_cast<std::time_t>(-1) || tm.tm_mday != day) return std::nullopt;
    return static_cast<int64_t>(t) * 1'000'000;
}

std::string CsvText(std::string_view text) {
    std::string s(text);
    if (!s.empty() && (s[0] == '=' || s[0] == '+' || s[0] == '-' || s[0] == '@')) s = '\'' + s;
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string quoted = "\"";
    for (char c : s) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

bool WriteStrokesCsv(Store& store, int64_t fromUs, int64_t toUs, std::FILE* out, std::string* error) {
    if (!Put(std::string(kStrokesCsvHeader) + '\n', out)) return *error = kWriteFailed, false;
    bool written = true;
    StoreError e;
    const bool read = store.ForEachStroke(fromUs, toUs, [&](const Stroke& k) {
        return written = Put(StrokeCsv(k), out);
    }, &e);
    if (!read) *error = e.text;
    else if (!written) *error = kWriteFailed;
    return read && written;
}

bool WriteEventsCsv(Store& store, int64_t fromUs, int64_t toUs, std::FILE* out, std::string* error) {
    if (!Put(std::string(kEventsCsvHeader) + '\n', out)) return *error = kWriteFailed, false;
    bool written = true;
    StoreError e;
    const bool read = store.ForEachEvent(fromUs, toUs, [&](const Event& ev) {
        return written = Put(EventCsv(ev), out);
    }, &e);
    if (!read) *error = e.text;
    else if (!written) *error = kWriteFailed;
    return read && written;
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
    const auto list = [&](const char* name, auto&& forEach) {
        if (!written || !read) return;
        written = Put(",\n\"" + std::string(name) + "\":[", out);
        bool first = true;
        read = forEach([&](const std::string& item) {
            written = written && Put((first ? "\n" : ",\n") + item, out);
            first = false;
            return written;
        });
        written = written && Put("]", out);
    };
    if (parts != JsonParts::Events) {
        list("strokes", [&](auto&& put) {
            return store.ForEachStroke(fromUs, toUs, [&](const Stroke& k) { return put(StrokeJson(k)); }, &e);
        });
    }
    if (parts != JsonParts::Strokes) {
        list("events", [&](auto&& put) {
            return store.ForEachEvent(fromUs, toUs, [&](const Event& ev) { return put(EventJson(ev)); }, &e);
        });
    }
    written = written && Put("}\n", out);
    if (!read) *error = e.text;
    else if (!written) *error = kWriteFailed;
    return read && written;
}

}  // namespace eventlog
