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

namespace daq {

enum class RecordingFormat { U16, Wav };

std::optional<RecordingFormat> RecordingFormatOf(std::string_view path);

// The most samples a recording may hold (about 7.4 hours).
inline constexpr uint64_t kMaxRecordingSamples = uint64_t{1} << 28;

// Reads a whole recording. On failure: false, and *error says which file and what is wrong
// with it (missing, empty, malformed, not 16-bit mono PCM at 10000 Hz, too long).
bool ReadRecording(const std::string& path, std::vector<uint16_t>* codes, std::string* error);

// Writes a recording as it is produced, so that a long one need not be held in memory.
class RecordingWriter {
public:
    RecordingWriter() = default;
    RecordingWriter(const RecordingWriter&) = delete;
    RecordingWriter& operator=(const RecordingWriter&) = delete;

    bool Open(const std::string& path, std::string* error);
    bool Append(std::span<const uint16_t> codes, std::string* error);
    // Completes the file (a WAV header learns its sizes here). False if anything failed.
    bool Close(std::string* error);

private:
    bool Fail(std::string* error, const std::string& what);

    os::FilePtr file_;
    std::string path_;
    RecordingFormat format_ = RecordingFormat::U16;
    uint64_t samples_ = 0;
    std::vector<uint8_t> bytes_;
};

// Open, Append and Close in one.
bool WriteRecording(const std::string& path, std::span<const uint16_t> codes,
                    std::string* error);

}  // namespace daq
