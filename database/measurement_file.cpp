/*
 * Converts measurement records to and from their packed byte form, and derives the statistics,
 * axis size, file names and date texts that go with them. Encoding computes the exact size first
 * and then fills the buffer in file order. Decoding reads the four texts, then uses the stroke
 * count and the remaining length to settle the layout before touching the arrays, so the reads
 * after that point cannot run short. Both directions must keep the same field order, because the
 * stream carries no tags to tell fields apart.
 */
#include "database/measurement_file.h"

#include <bit>
#include <cassert>
#include <cstring>

namespace {

// ---- Writing ----------------------------------------------------------------------------------

// The host is little-endian like the file, so arrays go in and out with one copy each.
static_assert(std::endian::native == std::endian::little);

// The buffer gets its final size at construction and does not grow, so the size passed in must
// match the fields written exactly. Put asserts that there is room, and Done tells whether the
// buffer was filled.
class Writer {
public:
    // Fills `out`, whose capacity is kept from earlier files.
    Writer(std::vector<uint8_t>& out, size_t size) : bytes_(out) { bytes_.resize(size); }
    void U16(uint16_t v) { Put(&v, 2); }
    void U32(uint32_t v) { Put(&v, 4); }
    void I32(int32_t v) { Put(&v, 4); }
    void F32(float f) { Put(&f, 4); }
    template <typename T>
    void Array(std::span<const T> values) {
        Put(values.data(), values.size_bytes());
    }
    // The stored count includes the terminating zero: "BM1" is written as the count 4 and then 4
    // bytes, 8 in all. An empty text therefore has the count 1, never the 0 that the reader
    // refuses.
    void Text(const std::string& text) {
        assert(text.size() < UINT32_MAX);
        U32(static_cast<uint32_t>(text.size() + 1));
        Put(text.data(), text.size());
        const uint8_t zero = 0;
        Put(&zero, 1);
    }
    bool Done() const { return at_ == bytes_.size(); }

private:
    void Put(const void* data, size_t size) {
        assert(bytes_.size() - at_ >= size);
        // An empty array may hand over a null pointer, which memcpy must not be given even for
        // zero bytes.
        if (size) std::memcpy(bytes_.data() + at_, data, size);
        at_ += size;
    }
    std::vector<uint8_t>& bytes_;
    size_t at_ = 0;
};

// ---- Reading ----------------------------------------------------------------------------------

// A cursor that refuses to pass the end: every read says whether its bytes were there.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    // Cannot wrap below zero, since at_ advances only after a check that the bytes are there.
    size_t Left() const { return bytes_.size() - at_; }
    bool U16(uint16_t* v) { return Get(v, 2); }
    bool U32(uint32_t* v) { return Get(v, 4); }
    bool I32(int32_t* v) { return Get(v, 4); }
    bool F32(float* f) { return Get(f, 4); }
    template <typename T>
    bool Array(std::span<T> values) {
        return Get(values.data(), values.size_bytes());
    }
    // A count from 1 to TEXT_FIELD_MAX, then the text up to its first zero byte (or all of it).
    bool Text(std::string* text) {
        uint32_t n;
        // The count is checked against the bytes left before memchr and assign use it, so neither
        // looks past the end.
        if (!U32(&n) || n == 0 || n > TEXT_FIELD_MAX || Left() < n) return false;
        const auto* start = reinterpret_cast<const char*>(bytes_.data() + at_);
        const void* zero = std::memchr(start, 0, n);
        const size_t length = zero ? static_cast<const char*>(zero) - start : n;
        text->assign(start, length);
        // Moves over all n counted bytes even when the text ended at an earlier zero; otherwise
        // the next field would start in the middle of this one.
        at_ += n;
        return true;
    }
    // The single `index` places after the cursor, without moving it. The caller checked Left().
    float PeekF32(size_t index) const {
        float f;
        std::memcpy(&f, bytes_.data() + at_ + 4 * index, sizeof f);
        return f;
    }

private:
    bool Get(void* out, size_t size) {
        // A read that does not fit changes neither the cursor nor the output.
        if (Left() < size) return false;
        if (size) std::memcpy(out, bytes_.data() + at_, size);
        at_ += size;
        return true;
    }
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

bool IsZero(float v) { return v == 0.0f; }

// Decides whether the optional single follows the overtravel array, from the stroke count and
// the bytes left after the count; false when no layout fits those bytes exactly.
bool FindLayout(const Reader& r, uint32_t n, bool* hasSignatureOvertravel) {
    if (n > static_cast<uint32_t>(HISTORY_CAPACITY)) return false;
    // Each stroke takes 8 bytes, a 4-byte overtravel and a 4-byte speed. The count was bounded
    // first, so a damaged one is refused before any memory is sized by it.
    const size_t arrays = 8 * size_t{n} + MEASUREMENT_TAIL_SIZE;
    // Ensures that the newest overtravel, which PeekF32 reads below without a check of its own,
    // lies within the bytes.
    if (r.Left() < arrays) return false;
    if (n == 0) {
        *hasSignatureOvertravel = r.Left() == arrays + 4;
    } else {
        *hasSignatureOvertravel = IsZero(r.PeekF32(n - 1));
    }
    // Demands an exact fit. With a signature of 1001 values the tail is 2032 bytes, so two strokes
    // with a newest overtravel of zero need 16 + 2032 + 4 = 2052 bytes after the count. Without
    // strokes, 2032 means no single and 2036 means there is one.
    return r.Left() == arrays + (*hasSignatureOvertravel ? 4 : 0);
}

bool ReadChart(Reader& r, ChartSettings* c) {
    return r.I32(&c->graphRangeMax) && r.I32(&c->graphRangeMin) && r.I32(&c->speedMax) &&
           r.I32(&c->speedMin) && r.I32(&c->specTopLimit) && r.I32(&c->specLowLimit);
}

bool ReadStrokes(Reader& r, MeasurementFile& m) {
    uint32_t n;
    bool single = false;
    if (!r.U32(&n) || !FindLayout(r, n, &single)) return false;
    m.overtravel.resize(n);
    m.speed.resize(n);
    // The results of these reads are not tested, because FindLayout has already accounted for
    // every byte they take.
    r.Array(std::span<float>(m.overtravel));
    if (single) {
        float v;
        r.F32(&v);
        m.signatureOvertravel = v;
    }
    r.Array(std::span<int32_t>(m.speed));
    return true;
}

constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string TwoDigits(int v) {
    // Keeps the width at two characters whatever the input: 5 gives "05", 104 gives "04" and a
    // negative value "00". DateTextFromFileName relies on these fixed widths.
    v = v < 0 ? 0 : v % 100;
    return {static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
}

std::string FourDigits(int v) {
    v = v < 0 ? 0 : v % 10000;
    // 2004 is split into 20 and 4, giving "20" and "04".
    return TwoDigits(v / 100) + TwoDigits(v % 100);
}

// A month outside 1 to 12 gives "Jan" instead of reading outside the table.
const char* MonthName(int month) { return kMonths[month >= 1 && month <= 12 ? month - 1 : 0]; }

bool Digits(std::string_view s) {
    // An empty text counts as digits, so callers pass pieces of known length.
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

bool NeedsSignatureOvertravel(std::span<const float> overtravel) {
    return !overtravel.empty() && IsZero(overtravel.back());
}

void EncodeMeasurementInto(const MeasurementFile& m, std::vector<uint8_t>* out) {
    assert(m.overtravel.size() == m.speed.size());
    assert(m.overtravel.size() <= static_cast<size_t>(HISTORY_CAPACITY));
    // With strokes present, the newest overtravel alone decides, because FindLayout applies the
    // same test when reading; a single held by the record is then dropped if that value is not
    // zero. When one is required but the record has none, 0 is written.
    const bool single = m.overtravel.empty() ? m.signatureOvertravel.has_value()
                                             : NeedsSignatureOvertravel(m.overtravel);
    // The 24 is a 4-byte count and a terminating zero for each of the four texts, plus the 4-byte
    // stroke count. A field added below must be counted here too.
    Writer w(*out, 24 + m.plant.size() + m.line.size() + m.bodymaker.size() + m.dateTime.size() +
             8 * m.overtravel.size() + (single ? 4 : 0) + MEASUREMENT_TAIL_SIZE);
    w.Text(m.plant);
    w.Text(m.line);
    w.Text(m.bodymaker);
    w.Text(m.dateTime);
    w.U32(static_cast<uint32_t>(m.overtravel.size()));
    w.Array(std::span<const float>(m.overtravel));
    if (single) w.F32(m.signatureOvertravel.value_or(0.0f));
    w.Array(std::span<const int32_t>(m.speed));
    w.Array(std::span<const uint16_t>(m.signature));
    w.I32(m.lastBaseline);
    w.U16(m.lastPeak);
    w.I32(m.chart.graphRangeMax);
    w.I32(m.chart.graphRangeMin);
    w.I32(m.chart.speedMax);
    w.I32(m.chart.speedMin);
    w.I32(m.chart.specTopLimit);
    w.I32(m.chart.specLowLimit);
    assert(w.Done());
}

std::vector<uint8_t> EncodeMeasurement(const MeasurementFile& m) {
    std::vector<uint8_t> bytes;
    EncodeMeasurementInto(m, &bytes);
    return bytes;
}

bool DecodeMeasurementInto(std::span<const uint8_t> bytes, MeasurementFile* out) {
    // Refuses oversized input before any parsing.
    if (bytes.size() > MEASUREMENT_FILE_MAX) return false;
    Reader r(bytes);
    MeasurementFile& m = *out;
    // A reused record may still hold the single of an earlier file, and ReadStrokes sets it only
    // when the file has one.
    m.signatureOvertravel.reset();
    if (!r.Text(&m.plant) || !r.Text(&m.line) || !r.Text(&m.bodymaker) || !r.Text(&m.dateTime))
        return false;
    if (!ReadStrokes(r, m)) return false;
    // ReadStrokes checked that the rest has exactly the tail's length.
    r.Array(std::span<uint16_t>(m.signature));
    r.I32(&m.lastBaseline);
    r.U16(&m.lastPeak);
    ReadChart(r, &m.chart);
    assert(r.Left() == 0);
    return true;
}

std::optional<MeasurementFile> DecodeMeasurement(std::span<const uint8_t> bytes) {
    MeasurementFile m;
    if (!DecodeMeasurementInto(bytes, &m)) return std::nullopt;
    return m;
}

std::array<uint8_t, CHART_SETTINGS_SIZE> EncodeChartSettings(const ChartSettings& c) {
    std::array<uint8_t, CHART_SETTINGS_SIZE> out{};
    // The same order as the chart fields at the end of EncodeMeasurementInto, so these bytes match
    // the last 24 of a file with the same settings.
    const int32_t values[6] = {c.graphRangeMax, c.graphRangeMin, c.speedMax,
                               c.speedMin,      c.specTopLimit,  c.specLowLimit};
    for (size_t i = 0; i < 6; ++i) {
        // Going through unsigned makes negative values shift as plain bits: 258 becomes 02 01 00
        // 00 and -1 becomes FF FF FF FF.
        const auto v = static_cast<uint32_t>(values[i]);
        for (size_t b = 0; b < 4; ++b) out[4 * i + b] = static_cast<uint8_t>(v >> (8 * b));
    }
    return out;
}

// ---- Statistics -------------------------------------------------------------------------------

MeasurementStatistics ComputeStatistics(std::span<const float> overtravel,
                                        std::span<const int32_t> speed) {
    MeasurementStatistics s;
    if (!overtravel.empty()) {
        // Summed in double, so that adding many floats loses less precision before the result is
        // narrowed again.
        double sum = 0;
        // From the first value rather than from 0.0 and 1000.0: strokes all above 1000 thou
        // would show a minimum of 1000 that none of them has, all below zero a maximum of 0.
        s.maxOvertravel = s.minOvertravel = overtravel[0];
        for (float v : overtravel) {
            if (v > s.maxOvertravel) s.maxOvertravel = v;
            if (v < s.minOvertravel) s.minOvertravel = v;
            sum += v;
        }
        s.meanOvertravel = static_cast<float>(sum / static_cast<double>(overtravel.size()));
    }
    int64_t sum = 0;
    for (int32_t v : speed) {
        // Strokes without a speed count neither in the sum nor in the divisor, so they do not pull
        // the mean.
        if (v == NO_SPEED) continue;
        // Likewise from the first known speed, not from 0 and 1000 cpm.
        if (s.speedCount == 0 || v > s.maxSpeed) s.maxSpeed = v;
        // Both bounds test speedCount before it is incremented below, so the first known speed
        // sets them both.
        if (s.speedCount == 0 || v < s.minSpeed) s.minSpeed = v;
        sum += v;
        ++s.speedCount;
    }
    // The mean of 32-bit values lies within their range.
    if (s.speedCount > 0) s.meanSpeed = static_cast<int32_t>(sum / int64_t{s.speedCount});
    return s;
}

int32_t ReviewWindowSize(uint64_t n) {
    if (n <= static_cast<uint64_t>(INITIAL_WINDOW_SIZE)) return INITIAL_WINDOW_SIZE;
    struct Step {
        uint64_t upTo, step;
    };
    // Each upTo is the last count that uses its step, and is itself a multiple of that step plus
    // one, so the sizes keep growing across a change of step: 201 strokes give 201, and 202 give
    // 251.
    constexpr Step kSteps[] = {{201, 10},    {501, 50},     {1001, 100},
                               {5001, 500},  {10001, 1000}, {50001, 5000}};
    uint64_t step = 10000;
    for (const Step& s : kSteps) {
        if (n <= s.upTo) {
            step = s.step;
            break;
        }
    }
    // Rounds n - 1 up to a multiple of the step and adds one. For n = 52 the step is 10, and (52 +
    // 8) / 10 * 10 + 1 = 61.
    const uint64_t size = (n + step - 2) / step * step + 1;
    return size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
}

// ---- Names and dates --------------------------------------------------------------------------

std::string MeasurementFileName(std::string_view bodymaker, const SaveInstant& when) {
    std::string name(bodymaker);
    // The part after the bodymaker is always 22 characters, which lets DateTextFromFileName find
    // the date from the end even if the bodymaker contains spaces or digits.
    name += ' ' + TwoDigits(when.day) + ' ' + MonthName(when.month) + ' ' +
            FourDigits(when.year) + ' ' + TwoDigits(when.hour) + TwoDigits(when.minute) +
            TwoDigits(when.second) + ".otr";
    return name;
}

std::string MeasurementDateText(const SaveInstant& when) {
    return TwoDigits(when.day) + ' ' + MonthName(when.month) + ' ' + FourDigits(when.year) +
           ", " + TwoDigits(when.hour) + ':' + TwoDigits(when.minute);
}

std::optional<std::string> DateTextFromFileName(std::string_view name) {
    // "DD Mon YYYY HHMMSS.otr" is 22 characters.
    constexpr size_t kTail = 22;
    if (name.size() < kTail) return std::nullopt;
    // Positions in t: day at 0, month at 3, year at 7, time at 12, extension at 18, with blanks at
    // 2, 6 and 11.
    const std::string_view t = name.substr(name.size() - kTail);
    const std::string_view ext = t.substr(18);
    auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
    if (ext[0] != '.' || lower(ext[1]) != 'o' || lower(ext[2]) != 't' || lower(ext[3]) != 'r')
        return std::nullopt;
    if (!Digits(t.substr(0, 2)) || t[2] != ' ' || t[6] != ' ' || !Digits(t.substr(7, 4)) ||
        t[11] != ' ' || !Digits(t.substr(12, 6)))
        return std::nullopt;
    bool month = false;
    // The month must match in letter case, unlike the extension: "Mar" is accepted, "mar" is not.
    for (const char* m : kMonths) month = month || t.substr(3, 3) == m;
    if (!month) return std::nullopt;
    // Seconds are dropped to match MeasurementDateText: "05 Mar 2004 143022.otr" gives "05 Mar
    // 2004, 14:30".
    return std::string(t.substr(0, 11)) + ", " + std::string(t.substr(12, 2)) + ':' +
           std::string(t.substr(14, 2));
}
