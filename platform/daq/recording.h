// Recordings of the sensor signal at 10000 samples a second, in two formats told apart by the
// file name's extension (letter case ignored):
// - ".u16": raw little-endian unsigned 16-bit codes, nothing else;
// - ".wav": 16-bit mono PCM WAV at 10000 Hz, where the sample s is the code s + 32768
//   (0 V is silence), so that any audio tool can look at a recording.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/files.h"
#include "platform/os/regular_file.h"

namespace daq {

enum class RecordingFormat { U16, Wav };

std::optional<RecordingFormat> RecordingFormatOf(std::string_view path);

// The most samples a recording may hold: what a WAV file's data can hold (about 59 hours).
inline constexpr uint64_t kMaxRecordingSamples = (uint64_t{1} << 31) - 64;

// Reads a recording in order, a block at a time, so that one of any length costs no more memory
// than the block its reader asks for.
class RecordingReader {
public:
    // On failure: false, and *error says which file and what is wrong with it (missing, empty,
    // malformed, not 16-bit mono PCM at 10000 Hz, too long). Nothing is read but the header.
    bool Open(const std::string& path, std::string* error);

    uint64_t Samples() const { return samples_; }
    // Writes the next codes into `out`: fewer than out.size() only at the recording's end, or when
    // the file cannot be read any more, which Error() then says.
    size_t Read(std::span<uint16_t> out);
    // Back to the first sample.
    void Rewind() { next_ = 0; }
    // Empty unless a read failed: the file's name and what happened.
    const std::string& Error() const { return error_; }

private:
    os::RegularFile file_;
    std::string path_;
    uint64_t dataOffset_ = 0;
    uint64_t samples_ = 0;
    uint64_t next_ = 0;
    uint16_t flip_ = 0;
    std::string error_;
};

// Reads a whole recording, with the errors of RecordingReader::Open.
bool ReadRecording(const std::string& path, std::vector<uint16_t>* codes, std::string* error);

// Writes a recording as it is produced, so that a long one need not be held in memory.
class RecordingWriter {
public:
    RecordingWriter() = default;
    RecordingWriter(const RecordingWriter&) = delete;
    RecordingWriter& operator=(const RecordingWriter&) = delete;

    bool Open(const std::string& path, std::string* error);
    [[nodiscard]] bool Append(std::span<const uint16_t> codes, std::string* error);
    // Completes the file (a WAV header learns its sizes here). False if anything failed.
    [[nodiscard]] bool Close(std::string* error);

private:
    bool Fail(std::string* error, const std::string& what);

    os::FilePtr file_;
    std::string path_;
    RecordingFormat format_ = RecordingFormat::U16;
    uint64_t samples_ = 0;
    std::vector<uint8_t> bytes_;
};

// Open, Append and Close in one.
[[nodiscard]] bool WriteRecording(const std::string& path, std::span<const uint16_t> codes,
                    std::string* error);

}  // namespace daq
