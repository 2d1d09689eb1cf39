/*
 * Moves a measurement between the live acquisition state and a file. A save copies the window of
 * the stroke ring, the signature, the run state and the chart settings into a record, encodes it
 * and writes the bytes. A load goes the other way in two phases: the bytes are decoded into the
 * scratch record, and only a complete record is applied to the live globals. Both directions share
 * that scratch memory, so each overwrites what the previous one left there.
 */
#include "database/measurement_io.h"

#include <algorithm>
#include <cassert>

#include "acquisition/run_state.h"
#include "database/records.h"
#include "platform/os/atomic_write.h"
#include "platform/os/files.h"
#include "platform/os/regular_file.h"
#include "settings/settings.h"

namespace {

std::time_t (*saveClock)() = nullptr;

constexpr auto kCapacity = static_cast<uint32_t>(HISTORY_CAPACITY);

// Memory for the file and the record of one save or load, kept between them: fresh megabytes
// each time cost more in page faults than the work itself. User-interface thread only.
struct Scratch {
    std::vector<uint8_t> bytes;
    MeasurementFile record;
};
Scratch& TheScratch() {
    static Scratch scratch;
    return scratch;
}

}  // namespace

// ---- The instant of a save --------------------------------------------------------------------

SaveInstant LocalSaveInstant(std::time_t t) {
    std::tm local{};
    // localtime_r gives null when the year does not fit; the result is then a default SaveInstant.
    if (!::localtime_r(&t, &local)) return SaveInstant{};
    // tm_year counts from 1900 and tm_mon from 0: 125 and 0 become 2025 and 1.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
}

SaveInstant SaveInstantNow() {
    return LocalSaveInstant(saveClock ? saveClock() : std::time(nullptr));
}

void SetSaveClock(std::time_t (*clock)()) { saveClock = clock; }

// ---- Saving -----------------------------------------------------------------------------------

uint32_t WindowStrokeCount() {
    const StrokeHistory& h = strokeHistory;
    // An index outside the ring counts as an empty window, so the copies in CaptureMeasurementInto
    // stay inside the arrays.
    if (h.windowStart >= kCapacity || h.writeIndex >= kCapacity) return 0;
    if (!h.wrapped) {
        // Deleting strokes can leave writeIndex before windowStart: nothing recorded is then
        // in the window.
        return h.writeIndex >= h.windowStart ? h.writeIndex - h.windowStart : 0;
    }
    // kCapacity is added first so that the unsigned difference cannot go below zero: with 1000
    // slots, windowStart 900 and writeIndex 100 give 200.
    const uint32_t distance = (h.writeIndex + kCapacity - h.windowStart) % kCapacity;
    // In a wrapped ring equal indexes mean that every slot is in the window, not that it is empty.
    return distance == 0 ? kCapacity : distance;
}

MeasurementFile CaptureMeasurement(const SaveInstant& when) {
    MeasurementFile m;
    CaptureMeasurementInto(when, &m);
    return m;
}

void CaptureMeasurementInto(const SaveInstant& when, MeasurementFile* out) {
    MeasurementFile& m = *out;
    m.plant = lastSelection.plant;
    m.line = lastSelection.line;
    m.bodymaker = lastSelection.bodymaker;
    m.dateTime = MeasurementDateText(when);
    const uint32_t n = WindowStrokeCount();
    m.overtravel.resize(n);
    m.speed.resize(n);
    // Oldest first, across the end of the ring where the window crosses it.
    const uint32_t start = n == 0 ? 0 : strokeHistory.windowStart;
    // With 1000 slots, start 900 and n 200, firstPart is 100: slots 900 to 999 come first, then
    // slots 0 to 99. A window that does not cross the end leaves nothing for the second pair of
    // copies.
    const uint32_t firstPart = std::min(n, kCapacity - start);
    std::copy_n(strokeHistory.overtravel + start, firstPart, m.overtravel.begin());
    std::copy_n(strokeHistory.speed + start, firstPart, m.speed.begin());
    std::copy_n(strokeHistory.overtravel, n - firstPart, m.overtravel.begin() + firstPart);
    std::copy_n(strokeHistory.speed, n - firstPart, m.speed.begin() + firstPart);
    // Written only when the newest value is zero, or when there are no strokes.
    m.signatureOvertravel = runState.signatureOvertravel;
    std::copy_n(signatureBuffer.samples, SIGNATURE_LENGTH, m.signature.begin());
    m.lastBaseline = runState.lastBaseline;
    m.lastPeak = runState.lastPeak;
    m.chart = ChartSettingsOf(settings);
}

bool WriteMeasurement(std::string_view path, const SaveInstant& when) {
    Scratch& s = TheScratch();
    CaptureMeasurementInto(when, &s.record);
    EncodeMeasurementInto(s.record, &s.bytes);
    return os::WriteFileAtomically(path, s.bytes);
}

bool WriteReviewDisplaySettings(const ReviewedFile& file, const ChartSettings& values) {
    os::FilePtr f = os::OpenFile(file.fileName, "r+b");
    if (!f) return false;
    if (std::fseek(f.get(), 0, SEEK_END) != 0) return false;
    const long size = std::ftell(f.get());
    constexpr long kTail = static_cast<long>(CHART_SETTINGS_SIZE);
    // A size below kTail, which includes the -1 of a failed ftell, would make the seek offset
    // negative. Any size other than the loaded one means the file has changed since it was opened
    // for review.
    if (size < kTail || size != file.loadedSize) return false;
    if (std::fseek(f.get(), size - kTail, SEEK_SET) != 0) return false;
    const auto bytes = EncodeChartSettings(values);
    // The result is kept instead of returned at once, since the file must be closed either way and
    // buffered bytes may fail only at fclose.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
    return std::fclose(f.release()) == 0 && written;
}

// ---- Loading ----------------------------------------------------------------------------------

LoadResult ReadFileBounded(std::string_view path, size_t limit, std::vector<uint8_t>* bytes) {
    const os::ReadOutcome read = os::ReadRegularFile(path, limit, os::Longer::Refused, bytes);
    switch (read.status) {
        case os::ReadStatus::Read: return LoadResult::Loaded;
        case os::ReadStatus::TooLong: return LoadResult::Damaged;
        case os::ReadStatus::Missing:
        case os::ReadStatus::NotRegular:
        case os::ReadStatus::Failed: break;
    }
    return LoadResult::CannotOpen;
}

LoadResult LoadMeasurement(std::string_view path, int64_t* loadedSize) {
    Scratch& s = TheScratch();
    const LoadResult read = ReadFileBounded(path, MEASUREMENT_FILE_MAX, &s.bytes);
    if (read != LoadResult::Loaded) return read;
    // Set before decoding, so it can hold a size even when the result is Damaged; a failed read
    // leaves it untouched.
    if (loadedSize) *loadedSize = static_cast<int64_t>(s.bytes.size());
    return LoadMeasurementBytes(s.bytes);
}

LoadResult LoadMeasurementBytes(std::span<const uint8_t> bytes) {
    // Read whole into the scratch record first; the live records change only after that.
    MeasurementFile& m = TheScratch().record;
    if (!DecodeMeasurementInto(bytes, &m)) return LoadResult::Damaged;
    ApplyMeasurement(m);
    return LoadResult::Loaded;
}

namespace {

void ApplyStrokes(const MeasurementFile& m) {
    const auto n = static_cast<uint32_t>(m.overtravel.size());
    assert(n <= kCapacity && m.speed.size() == n);
    std::copy(m.overtravel.begin(), m.overtravel.end(), strokeHistory.overtravel);
    std::copy(m.speed.begin(), m.speed.end(), strokeHistory.speed);
    runState.firstStrokePending = n == 1;
    const float stored = m.signatureOvertravel.value_or(0.0f);
    // Three cases: no strokes, a nonzero newest stroke that serves as both values, and a zero
    // newest stroke, where the signature keeps the stored value. Strokes 3.0 and 0.0 with 3.0
    // stored give lastOvertravel 0 and signatureOvertravel 3.0.
    if (n == 0) {
        runState.lastOvertravel = -1;
        runState.signatureOvertravel = stored;
    } else if (m.overtravel.back() != 0.0f) {
        runState.lastOvertravel = runState.signatureOvertravel = m.overtravel.back();
    } else {
        runState.lastOvertravel = 0;
        runState.signatureOvertravel = stored;
    }
    runState.lastSpeed = n == 0 ? NO_SPEED : m.speed.back();
    // The review draws the whole file from slot 0.
    runState.signatureAvailable = true;
    chartFullRedraw = true;
    strokeHistory.windowCount = 0;
    strokeHistory.windowStart = 0;
    // A full ring must count as wrapped, because a writeIndex of kCapacity would lie outside it.
    // With wrapped true and both indexes 0, WindowStrokeCount gives kCapacity again; 5 strokes
    // give writeIndex 5 and a count of 5.
    strokeHistory.wrapped = n >= kCapacity;
    strokeHistory.writeIndex = n >= kCapacity ? 0 : n;
    strokeHistory.windowSize = ReviewWindowSize(n);
}

void ApplyTexts(const MeasurementFile& m) {
    openedMeasurement.plant = m.plant;
    openedMeasurement.line = m.line;
    openedMeasurement.bodymaker = m.bodymaker;
    openedMeasurement.dateTime = m.dateTime;
    openedMeasurement.strokeCount = static_cast<uint32_t>(m.overtravel.size());
    const MeasurementStatistics s = ComputeStatistics(m.overtravel, m.speed);
    openedMeasurement.maxOvertravel = s.maxOvertravel;
    openedMeasurement.minOvertravel = s.minOvertravel;
    openedMeasurement.meanOvertravel = s.meanOvertravel;
    openedMeasurement.speedCount = s.speedCount;
    openedMeasurement.maxSpeed = s.maxSpeed;
    openedMeasurement.minSpeed = s.minSpeed;
    openedMeasurement.meanSpeed = s.meanSpeed;
}

}  // namespace

void ApplyMeasurement(const MeasurementFile& m) {
    ApplyTexts(m);
    ApplyStrokes(m);
    std::copy(m.signature.begin(), m.signature.end(), signatureBuffer.samples);
    runState.lastBaseline = m.lastBaseline;
    runState.lastPeak = m.lastPeak;
    // The backup must come before ApplyChartSettings below overwrites the live settings. Clearing
    // the flag keeps a later load from replacing the backup with settings that came from a file.
    if (backupOnOpen) {
        liveSettingsBackup = ChartSettingsOf(settings);
        backupOnOpen = false;
    }
    ApplyChartSettings(m.chart, settings);
}
