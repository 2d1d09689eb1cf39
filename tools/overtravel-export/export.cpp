/*
 * Turns one input file into text on a stream: a measurement becomes a JSON object or a CSV table
 * of its strokes, a settings file a JSON object. RunExport passes the arguments on to the log
 * export when --log is among them; otherwise it settles the kind of file by name, then by content,
 * and builds the whole text in memory before one fwrite. The JSON functions gather their pairs in
 * an Object. Failures go through Fail, which prints the reason and gives 1, while usage errors
 * give 2.
 */
#include "export.h"

#include <charconv>
#include <cmath>
#include <span>

#include "database/display_text.h"
#include "eventlog/log_export.h"
#include "log_command.h"
#include "platform/os/files.h"
#include "platform/os/regular_file.h"

namespace {

constexpr const char* kUsage =
    "usage: overtravel-export [--csv] FILE\n"
    "       overtravel-export --log [--from T] [--to T] [--events | --strokes] [--csv]\n";

// The function makes each value JSON text, so only brackets and commas are added: 3 and 7 give
// "[3,7]", no values "[]". Callers name T, because a container that must first convert to a span
// gives the compiler nothing to deduce it from.
template <typename T>
std::string Array(std::span<const T> values, std::string (*format)(T)) {
    std::string s = "[";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) s += ',';
        s += format(values[i]);
    }
    return s + ']';
}

// Array takes a function of one argument, so this fixes the json flag; a NaN becomes null and the
// list keeps its length.
std::string JsonFloat(float v) { return FloatText(v, true); }
std::string Int(int32_t v) { return std::to_string(v); }
std::string Sample(uint16_t v) { return std::to_string(v); }

// Keys and values go in as they are, in the order of the Add calls, so a caller passes a finished
// JSON value: quoted text, a number, null or an array.
class Object {
public:
    void Add(const char* key, const std::string& value) {
        // The separator goes before a pair, not after it, because JSON forbids a comma after the
        // last one. The first Add also writes the opening brace, so Close relies on at least one
        // Add.
        text_ += first_ ? "{\n" : ",\n";
        first_ = false;
        text_ += "  \"" + std::string(key) + "\": " + value;
    }
    std::string Close() { return text_ + "\n}\n"; }

private:
    std::string text_;
    bool first_ = true;
};

// Unknown from KindByName means that the content must decide; from KindByLayout it is final.
enum class FileKind { Settings, Measurement, Unknown };

// setup.stp and any other ".stp" are settings files, ".otr" measurements, whatever their size:
// the monitor reads a settings file of any length.
FileKind KindByName(std::string_view path) {
    if (os::EndsWithIgnoringCase(path, ".stp")) return FileKind::Settings;
    if (os::EndsWithIgnoringCase(path, ".otr")) return FileKind::Measurement;
    return FileKind::Unknown;
}

// Another name: a measurement when it reads as one, a settings file when it has the length of
// one of the settings layouts.
FileKind KindByLayout(const std::vector<uint8_t>& bytes) {
    // Decoding comes first because it is stronger evidence than a length: a valid measurement that
    // happens to be as long as a settings file stays a measurement.
    if (DecodeMeasurement(bytes)) return FileKind::Measurement;
    const size_t n = bytes.size();
    if (n == SETTINGS_FILE_MIN || n == SETTINGS_FILE_SIZE - 1 || n == SETTINGS_FILE_SIZE)
        return FileKind::Settings;
    return FileKind::Unknown;
}

int Fail(std::FILE* err, const std::string& problem) {
    std::fprintf(err, "overtravel-export: %s\n", problem.c_str());
    return 1;
}

// As the monitor reads a measurement: a regular file no longer than the longest valid one.
os::ReadOutcome ReadMeasurementBytes(const std::string& path, std::vector<uint8_t>* bytes) {
    // A longer file gives the status TooLong, which RunExport tells apart from a file that cannot
    // be read.
    return os::ReadRegularFile(path, MEASUREMENT_FILE_MAX, os::Longer::Refused, bytes);
}

// Read as the monitor reads setup.stp; what the monitor would take from the defaults is printed
// all the same, and said on standard error.
int ExportSettings(const std::string& path, std::FILE* out, std::FILE* err) {
    const SettingsRead r = ReadSettingsFile(path);
    if (!r.read.ok()) return Fail(err, path + ": " + r.read.Text());
    if (r.defaults) {
        std::fprintf(err,
                     "overtravel-export: %s: %zu bytes, shorter than a settings file (%zu): "
                     "printed the defaults, which the monitor uses in its place\n",
                     path.c_str(), r.length, SETTINGS_FILE_MIN);
    } else if (r.sensitivityDamaged) {
        std::fprintf(err,
                     "overtravel-export: %s: damaged sensitivity: printed the default %s, "
                     "which the monitor uses in its place\n",
                     path.c_str(), FloatText(Settings::Defaults().sensitivity, false).c_str());
    }
    const std::string text = SettingsJson(r.values);
    std::fwrite(text.data(), 1, text.size(), out);
    return std::ferror(out) ? Fail(err, "cannot write the output") : 0;
}

}  // namespace

std::string FloatText(float v, bool json) {
    // Only JSON needs the null; in CSV a NaN or infinity is printed as to_chars writes it, "nan"
    // or "inf".
    if (json && !std::isfinite(v)) return "null";
    // The shortest text of a float needs far fewer than 64 characters, so to_chars cannot run out
    // of room. It adds no terminating zero, hence the end taken from result.ptr.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

std::string JsonString(std::string_view bytes) { return eventlog::JsonString(DisplayText(bytes)); }

std::string MeasurementJson(const MeasurementFile& m) {
    const MeasurementStatistics st = ComputeStatistics(m.overtravel, m.speed);
    const bool strokes = !m.overtravel.empty();
    Object o;
    o.Add("kind", "\"measurement\"");
    o.Add("plant", JsonString(m.plant));
    o.Add("line", JsonString(m.line));
    o.Add("bodymaker", JsonString(m.bodymaker));
    o.Add("dateTime", JsonString(m.dateTime));
    o.Add("strokeCount", std::to_string(m.overtravel.size()));
    o.Add("overtravel", Array<float>(m.overtravel, JsonFloat));
    // Null stands both for a missing value and for one that is not finite; a reader cannot tell
    // the two apart.
    o.Add("signatureOvertravel",
          m.signatureOvertravel ? FloatText(*m.signatureOvertravel, true) : "null");
    o.Add("speed", Array<int32_t>(m.speed, Int));
    o.Add("signature", Array<uint16_t>(m.signature, Sample));
    o.Add("lastBaseline", Int(m.lastBaseline));
    o.Add("lastPeak", Sample(m.lastPeak));
    o.Add("graphRangeMax", Int(m.chart.graphRangeMax));
    o.Add("graphRangeMin", Int(m.chart.graphRangeMin));
    o.Add("speedMax", Int(m.chart.speedMax));
    o.Add("speedMin", Int(m.chart.speedMin));
    o.Add("specTopLimit", Int(m.chart.specTopLimit));
    o.Add("specLowLimit", Int(m.chart.specLowLimit));
    // Without strokes there are no overtravel statistics.
    o.Add("maxOvertravel", strokes ? JsonFloat(st.maxOvertravel) : "null");
    o.Add("minOvertravel", strokes ? JsonFloat(st.minOvertravel) : "null");
    o.Add("meanOvertravel", strokes ? JsonFloat(st.meanOvertravel) : "null");
    o.Add("speedCount", std::to_string(st.speedCount));
    o.Add("maxSpeed", Int(st.maxSpeed));
    o.Add("minSpeed", Int(st.minSpeed));
    o.Add("meanSpeed", Int(st.meanSpeed));
    return o.Close();
}

std::string SettingsJson(const Settings& s) {
    Object o;
    o.Add("kind", "\"settings\"");
    o.Add("units", Int(s.units));
    o.Add("graphRangeMin", Int(s.graphRangeMin));
    o.Add("graphRangeMax", Int(s.graphRangeMax));
    o.Add("specTopLimit", Int(s.specTopLimit));
    o.Add("specLowLimit", Int(s.specLowLimit));
    o.Add("sensitivity", JsonFloat(s.sensitivity));
    o.Add("doubleDomeSensitivity", Int(s.doubleDomeSensitivity));
    o.Add("maxStrokes", Int(s.maxStrokes));
    o.Add("protectionEnabled", std::to_string(s.protectionEnabled));
    o.Add("speedMax", Int(s.speedMax));
    o.Add("speedMin", Int(s.speedMin));
    o.Add("showZeroOvertravel", std::to_string(s.showZeroOvertravel));
    return o.Close();
}

std::string MeasurementCsv(const MeasurementFile& m) {
    std::string s = "stroke,overtravel,speed\n";
    // The loop counts overtravel values and uses the same index for speed, so speed must be at
    // least as long. A first stroke of 0.125 at speed 300 gives "1,0.125,300".
    for (size_t i = 0; i < m.overtravel.size(); ++i) {
        s += std::to_string(i + 1) + ',' + FloatText(m.overtravel[i], false) + ',' +
             std::to_string(m.speed[i]) + '\n';
    }
    return s;
}

int RunExport(const std::vector<std::string_view>& args, std::FILE* out, std::FILE* err) {
    // --log is looked for in any position before the rest is parsed, since --csv has other rules
    // there.
    for (std::string_view arg : args)
        if (arg == "--log") return RunLogExport(args, out, err);
    bool csv = false;
    std::string path;
    for (std::string_view arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, out);
            return 0;
        } else if (arg == "--csv") {
            csv = true;
        } else if (arg.starts_with("-") || !path.empty() || arg.empty()) {
            // A second name, an empty one or any other leading dash ends here, so a file called
            // "-x" must be given as "./-x".
            std::fputs(kUsage, err);
            return 2;
        } else {
            path = arg;
        }
    }
    if (path.empty()) {
        std::fputs(kUsage, err);
        return 2;
    }
    std::vector<uint8_t> bytes;
    FileKind kind = KindByName(path);
    if (kind == FileKind::Unknown) {
        const os::ReadOutcome read = ReadMeasurementBytes(path, &bytes);
        // Too long for a measurement is no read error here: it leaves the kind Unknown and ends in
        // the message below.
        if (!read.ok() && read.status != os::ReadStatus::TooLong)
            return Fail(err, path + ": " + read.Text());
        kind = read.ok() ? KindByLayout(bytes) : FileKind::Unknown;
        if (kind == FileKind::Unknown)
            return Fail(err, path + ": neither a measurement nor a settings file");
    }
    if (kind == FileKind::Settings) {
        if (csv) {
            std::fprintf(err, "overtravel-export: %s is a settings file: --csv needs a "
                              "measurement\n", path.c_str());
            return 2;
        }
        return ExportSettings(path, out, err);
    }
    // Read afresh even when KindByLayout has already decoded the file, so both ways of telling the
    // kind share one path and the output rests on these bytes. A file that is too long skips
    // decoding and is reported as damaged.
    const os::ReadOutcome read = ReadMeasurementBytes(path, &bytes);
    if (!read.ok() && read.status != os::ReadStatus::TooLong)
        return Fail(err, path + ": " + read.Text());
    const auto m = read.ok() ? DecodeMeasurement(bytes) : std::nullopt;
    if (!m) return Fail(err, path + ": damaged measurement file");
    const std::string text = csv ? MeasurementCsv(*m) : MeasurementJson(*m);
    std::fwrite(text.data(), 1, text.size(), out);
    return std::ferror(out) ? Fail(err, "cannot write the output") : 0;
}
