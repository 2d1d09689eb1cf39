// Saving the live chart window into a measurement file and loading one in its place.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "database/measurement_file.h"

// ---- The instant of a save --------------------------------------------------------------------

// The local calendar time of a moment.
SaveInstant LocalSaveInstant(std::time_t t);
// The wall clock read once: the file name and the date text of a save both come from it.
SaveInstant SaveInstantNow();
// Replaces the wall clock (seconds since 1970) for tests; null restores it.
void SetSaveClock(std::time_t (*clock)());

// ---- Saving -----------------------------------------------------------------------------------

// Strokes of the live chart window: from windowStart forward to the newest stroke, never more
// than were recorded.
uint32_t WindowStrokeCount();
// The file's contents from lastSelection, the history's chart window, the run state, the
// signature and the chart settings, with the date text of `when`.
MeasurementFile CaptureMeasurement(const SaveInstant& when);
void CaptureMeasurementInto(const SaveInstant& when, MeasurementFile* out);
// Writes CaptureMeasurement(when) to `path` (a program path, relative to the current
// directory or absolute) as a new file renamed into place. False, with no file left behind,
// when it cannot be created or written.
[[nodiscard]] bool WriteMeasurement(std::string_view path, const SaveInstant& when);

// The measurement under review: its name relative to the current directory and its size when
// it was loaded. The display settings are written only into a file of that size.
struct ReviewedFile {
    std::string fileName;
    int64_t loadedSize = 0;
};

// Overwrites the file's chart settings, its last CHART_SETTINGS_SIZE bytes. False when the file
// cannot be opened, no longer has its loaded size, or the write fails; the file is then left as
// it was found where possible.
[[nodiscard]] bool WriteReviewDisplaySettings(const ReviewedFile& file, const ChartSettings& values);

// ---- Loading ----------------------------------------------------------------------------------

enum class LoadResult { Loaded, CannotOpen, Damaged };

// Reads a regular file of at most `limit` bytes; Damaged when it is longer, CannotOpen when it
// is missing, unreadable or not a regular file (a FIFO, a device).
LoadResult ReadFileBounded(std::string_view path, size_t limit, std::vector<uint8_t>* bytes);

// Reads the file and, only when all of it is valid, puts it in place of the live history,
// the signature and the six chart settings, with its texts and statistics in
// openedMeasurement (fileName is left to the caller). Nothing in memory changes otherwise.
// `loadedSize`, when given, receives the size of what was read.
LoadResult LoadMeasurement(std::string_view path, int64_t* loadedSize = nullptr);
// The same from bytes already read.
LoadResult LoadMeasurementBytes(std::span<const uint8_t> bytes);
// The second phase: applies a record that was read whole.
void ApplyMeasurement(const MeasurementFile& m);
