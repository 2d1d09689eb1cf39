// The .otr measurement file: a headerless, packed, little-endian stream.
//
//   text  plant  text line  text bodymaker  text dateTime     (u32 count n, then n bytes)
//   u32 N   f32 overtravel[N]   [f32 signatureOvertravel]   i32 speed[N]
//   u16 signature[1001]   i32 lastBaseline   u16 lastPeak
//   i32 graphRangeMax graphRangeMin speedMax speedMin specTopLimit specLowLimit  (last 24 bytes)
//
// The optional single is there exactly when the newest overtravel is zero (-0.0 included, NaN
// not). With no strokes it is decided by the length of the rest of the file.
//
// This file is pure: bytes in, records out. measurement_io.h applies them to the live records.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "acquisition/constants.h"
#include "settings/settings.h"

// The longest text field the reader accepts. Older files never exceed 52 bytes, but folder
// names may be longer and the writer stores them in full.
inline constexpr uint32_t TEXT_FIELD_MAX = 4096;
inline constexpr size_t CHART_SETTINGS_SIZE = 24;  // the last bytes of every file
// Everything after the stroke arrays without the optional single: signature, two levels and
// the chart settings.
inline constexpr size_t MEASUREMENT_TAIL_SIZE = 2 * SIGNATURE_LENGTH + 4 + 2 + CHART_SETTINGS_SIZE;
// No valid file is longer: four longest texts, the full ring and the optional single.
inline constexpr size_t MEASUREMENT_FILE_MAX =
    16 + 4 * size_t{TEXT_FIELD_MAX} + 4 + 8 * size_t{HISTORY_CAPACITY} + 4 + MEASUREMENT_TAIL_SIZE;


// One file's contents. Texts are the bytes as stored, without their terminating zero.
struct MeasurementFile {
    std::string plant, line, bodymaker, dateTime;
    std::vector<float> overtravel;         // oldest first, thou
    std::optional<float> signatureOvertravel;  // the optional single
    std::vector<int32_t> speed;            // same strokes, cpm or NO_SPEED
    std::array<uint16_t, SIGNATURE_LENGTH> signature{};
    int32_t lastBaseline = 0;
    uint16_t lastPeak = 0;
    ChartSettings chart;
};

// Whether a file's newest value asks for the optional single. -0.0 is zero, NaN is not.
bool NeedsSignatureOvertravel(std::span<const float> overtravel);

// The file's bytes. The arrays must be of equal length; the optional single is written when the
// newest value is zero, or when there are no strokes and the record holds one.
std::vector<uint8_t> EncodeMeasurement(const MeasurementFile& m);
// The same into a buffer whose memory is reused: a full file is nearly a megabyte.
void EncodeMeasurementInto(const MeasurementFile& m, std::vector<uint8_t>* out);

// Parses a whole file into a new record; nullopt when it is damaged: cut short, longer than its
// fields, a text count of 0 or above TEXT_FIELD_MAX, or a stroke count above HISTORY_CAPACITY
// or beyond what the bytes can hold. Never reads outside `bytes`.
std::optional<MeasurementFile> DecodeMeasurement(std::span<const uint8_t> bytes);
// The same into a record whose memory is reused; false when damaged (the record is then
// partly overwritten and must not be used).
bool DecodeMeasurementInto(std::span<const uint8_t> bytes, MeasurementFile* out);

std::array<uint8_t, CHART_SETTINGS_SIZE> EncodeChartSettings(const ChartSettings& c);

// ---- Statistics -------------------------------------------------------------------------------

struct MeasurementStatistics {
    // Over all strokes; minimum and maximum start from the first value. 0 when there are none.
    float maxOvertravel = 0, minOvertravel = 0, meanOvertravel = 0;
    uint32_t speedCount = 0;  // strokes with a speed
    // Over the known speeds; -1 when there are none.
    int32_t maxSpeed = -1, minSpeed = -1, meanSpeed = -1;
};

MeasurementStatistics ComputeStatistics(std::span<const float> overtravel,
                                        std::span<const int32_t> speed);

// The review chart's stroke axis for N strokes: 51 up to 51 strokes, otherwise N rounded up to
// a step that grows with N, plus one.
int32_t ReviewWindowSize(uint64_t strokeCount);

// ---- Names and dates --------------------------------------------------------------------------

// A local calendar instant. month is 1 to 12.
struct SaveInstant {
    int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// "BM1 05 Mar 2004 143022.otr": English month names whatever the locale.
std::string MeasurementFileName(std::string_view bodymaker, const SaveInstant& when);
// "05 Mar 2004, 14:30": the 18-character date text stored in the file.
std::string MeasurementDateText(const SaveInstant& when);
// The date text of a name ending in "DD Mon YYYY HHMMSS.otr" (".otr" in any case); nullopt for
// any other name.
std::optional<std::string> DateTextFromFileName(std::string_view fileName);
