/*
 * Reads and writes recordings of 16-bit codes, as bare little-endian values (.u16) or as mono PCM
 * WAV (.wav), chosen by the name's ending. RecordingReader finds at Open where the samples lie,
 * and Read then fetches the next run from there and converts it in place. RecordingWriter converts
 * into a byte buffer and appends it. WAV samples are signed and codes are not, so the top bit is
 * flipped on the way in and out. A WAV being written needs Close, because its header says zero
 * samples until then.
 */
#include "platform/daq/recording.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "platform/daq/board.h"
#include "platform/os/files.h"
#include "platform/os/regular_file.h"

namespace daq {
namespace {

// 12 bytes of RIFF and WAVE, 24 for the format chunk with its head, and 8 for the head of the data
// chunk.
constexpr size_t kWavHeaderBytes = 44;
constexpr int kMaxChunks = 1000;  // a WAV file with more chunks than this is not ours

// Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
// shifted into the sign bit.
uint32_t Le32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// The most bytes a recording's file may have: the samples and a WAV header with a few chunks.
constexpr uint64_t kMaxRecordingBytes = kMaxRecordingSamples * 2 + kWavHeaderBytes + 4096;

// Codes as the file stores them (little-endian) to codes as numbers, in place, with the sign
// bit flipped for WAV samples.
void FromFile(std::span<uint16_t> codes, uint16_t flip) {
    // Here the file's byte order is already the memory's, so .u16 codes need no work and WAV
    // samples just the flip.
    if constexpr (std::endian::native == std::endian::little) {
        if (flip != 0) {
            for (uint16_t& c : codes) c ^= flip;
        }
        return;
    }
    for (uint16_t& c : codes) {
        // The code still holds the file's two bytes in file order, so they are copied out and put
        // together as a number.
        uint8_t b[2];
        std::memcpy(b, &c, sizeof b);
        c = static_cast<uint16_t>(Le16(b) ^ flip);
    }
}

// Where a recording's codes lie in its file.
struct DataPlace {
    uint64_t offset = 0;
    uint64_t samples = 0;
    // For WAV it is 0x8000: a stored 0 becomes 0x8000, the middle of the range, and a stored
    // -32768 becomes 0.
    uint16_t flip = 0;  // xor that turns a stored sample into a code
};

bool FindU16Data(const os::RegularFile& file, DataPlace* place, std::string* why) {
    if (file.size() % 2 != 0) {
        *why = "odd number of bytes: not 16-bit codes";
        return false;
    }
    *place = {0, file.size() / 2, 0};
    return true;
}

// Here size is the length the chunk states, and p must hold 16 bytes once that is 16 or more. The
// fields used are the format at 0, channels at 2, rate at 4 and bits at 14; anything beyond the 16
// bytes is ignored.
bool CheckFormatChunk(const uint8_t* p, uint32_t size, std::string* why) {
    if (size < 16) {
        *why = "format chunk too short";
        return false;
    }
    const uint16_t format = Le16(p), channels = Le16(p + 2), bits = Le16(p + 14);
    const uint32_t rate = Le32(p + 4);
    if (format != 1 || channels != 1 || bits != 16) {
        *why = "not 16-bit mono PCM";
        return false;
    }
    if (rate != static_cast<uint32_t>(kSampleRate)) {
        *why = "sample rate " + std::to_string(rate) + " Hz, not 10000 Hz";
        return false;
    }
    return true;
}

// Walks the chunks of a RIFF WAVE file: the format must come before the data.
bool FindWavData(const os::RegularFile& file, DataPlace* place, std::string* why) {
    const uint64_t size = file.size();
    uint8_t riff[12];
    // The size test comes first, so a tiny file is refused before any read. The length stated in
    // the RIFF head is not looked at; the walk below is bounded by the file's real size.
    if (size < sizeof riff || !file.ReadAt(0, riff) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0) {
        *why = "not a RIFF WAVE file";
        return false;
    }
    bool haveFormat = false;
    uint64_t pos = sizeof riff;
    // Room for a whole chunk head is required, which also keeps size - body below from wrapping
    // under zero.
    for (int chunk = 0; chunk < kMaxChunks && pos + 8 <= size; ++chunk) {
        uint8_t head[8];
        if (!file.ReadAt(pos, head)) {
            *why = "read error";
            return false;
        }
        const uint32_t chunkSize = Le32(head + 4);
        const uint64_t body = pos + 8;
        if (chunkSize > size - body) {
            *why = "a chunk runs past the end of the file";
            return false;
        }
        if (std::memcmp(head, "fmt ", 4) == 0) {
            // A chunk shorter than this is not read at all; CheckFormatChunk refuses it by its
            // size.
            uint8_t format[16] = {};
            if (chunkSize >= sizeof format && !file.ReadAt(body, format)) {
                *why = "read error";
                return false;
            }
            if (!CheckFormatChunk(format, chunkSize, why)) return false;
            haveFormat = true;
        } else if (std::memcmp(head, "data", 4) == 0) {
            // Leaves the loop with haveFormat still false, which selects the message about the
            // missing format chunk.
            if (!haveFormat) break;
            if (chunkSize % 2 != 0) {
                *why = "odd number of data bytes";
                return false;
            }
            *place = {body, chunkSize / 2, 0x8000};
            return true;
        }
        // Reached after the format chunk and after unknown ones. A chunk of 5 bytes at 44 puts the
        // next head at 50. If the last chunk lacks its padding byte, pos lands one past the end
        // and the loop stops.
        pos = body + chunkSize + (chunkSize & 1);  // chunks are padded to even sizes
    }
    *why = haveFormat ? "no data chunk" : "no format chunk before the data";
    return false;
}

// The RIFF size counts the file without its first 8 bytes: 1000 samples make 2000 data bytes, a
// size of 2036 and a file of 2044. The fields have 32 bits; 59 hours at 10000 samples a second are
// 4248000000 bytes, still below 2^32.
void WavHeader(uint8_t* h, uint64_t samples) {
    const auto dataBytes = static_cast<uint32_t>(samples * 2);
    std::memcpy(h, "RIFF", 4);
    Put32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, 1);  // PCM
    Put16(h + 22, 1);  // mono
    Put32(h + 24, kSampleRate);
    Put32(h + 28, kSampleRate * 2);
    Put16(h + 32, 2);
    Put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, dataBytes);
}

}  // namespace

std::optional<RecordingFormat> RecordingFormatOf(std::string_view path) {
    if (os::EndsWithIgnoringCase(path, ".u16")) return RecordingFormat::U16;
    if (os::EndsWithIgnoringCase(path, ".wav")) return RecordingFormat::Wav;
    return std::nullopt;
}

bool RecordingReader::Open(const std::string& path, std::string* error) {
    *this = RecordingReader();
    // Set after the reset above, which would wipe it; Read needs it for its messages.
    path_ = path;
    const std::optional<RecordingFormat> format = RecordingFormatOf(path);
    if (!format) {
        *error = path + ": not a recording (the name must end in .u16 or .wav)";
        return false;
    }
    // The size decides before anything is read.
    if (const os::ReadOutcome opened = file_.Open(path); !opened.ok()) {
        *error = path + ": " + opened.Text();
        return false;
    }
    // A rough bound with room for a header and some chunks. The exact limit on samples is tested
    // once their place is known.
    if (file_.size() > kMaxRecordingBytes) {
        *error = path + ": longer than a recording may be (59 hours)";
        return false;
    }
    std::string why;
    DataPlace place;
    const bool ok = *format == RecordingFormat::U16 ? FindU16Data(file_, &place, &why)
                                                    : FindWavData(file_, &place, &why);
    // An empty .u16 file gets this far, since zero is an even size.
    if (ok && place.samples == 0) why = "holds no samples";
    if (ok && place.samples > kMaxRecordingSamples) why = "longer than 59 hours";
    if (!why.empty()) {
        *this = RecordingReader();
        *error = path + ": " + why;
        return false;
    }
    dataOffset_ = place.offset;
    samples_ = place.samples;
    flip_ = place.flip;
    return true;
}

// Returns 0 both at the end and on failure, and the caller tells them apart by Error(). After a
// failure every later call returns 0 until Open is called again.
size_t RecordingReader::Read(std::span<uint16_t> out) {
    if (!error_.empty()) return 0;
    // With 1000 samples, 900 of them read and room for 256, this gives 100.
    const auto n = static_cast<size_t>(std::min<uint64_t>(out.size(), samples_ - next_));
    if (n == 0) return 0;
    const std::span<uint8_t> bytes(reinterpret_cast<uint8_t*>(out.data()), 2 * n);
    // Cleared so that a zero after a failed read means the system reported no error and the file
    // simply ended early.
    errno = 0;
    if (!file_.ReadAt(dataOffset_ + 2 * next_, bytes)) {
        // Saved at once, because building the message may change errno.
        const int code = errno;
        error_ = path_ + ": cannot be read after sample " + std::to_string(next_) +
                 (code != 0 ? std::string(": ") + std::strerror(code) : ": it has become shorter");
        return 0;
    }
    FromFile(out.first(n), flip_);
    next_ += n;
    return n;
}

bool ReadRecording(const std::string& path, std::vector<uint16_t>* codes, std::string* error) {
    codes->clear();
    RecordingReader reader;
    if (!reader.Open(path, error)) return false;
    codes->resize(static_cast<size_t>(reader.Samples()));
    // One call is enough: Read delivers all that was asked for, up to the end, or nothing.
    if (reader.Read(*codes) != codes->size()) {
        codes->clear();
        *error = reader.Error();
        return false;
    }
    return true;
}

// ---- Writing --------------------------------------------------------------------------------

bool RecordingWriter::Fail(std::string* error, const std::string& what) {
    // The caller's message, with any errno text, is complete before the file is closed here. Later
    // calls to Append or Close then fail with "not open"; what was already written stays on disk.
    if (error) *error = path_ + ": " + what;
    file_.reset();
    return false;
}

bool RecordingWriter::Open(const std::string& path, std::string* error) {
    path_ = path;
    samples_ = 0;
    const std::optional<RecordingFormat> format = RecordingFormatOf(path);
    if (!format) return Fail(error, "the name must end in .u16 or .wav");
    format_ = *format;
    file_ = os::OpenFile(path, "wb");
    if (!file_) return Fail(error, std::string("cannot create: ") + std::strerror(errno));
    if (format_ == RecordingFormat::Wav) {
        uint8_t header[kWavHeaderBytes];
        // Holds the place of the final header, which Close writes over it at the same length.
        WavHeader(header, 0);
        if (std::fwrite(header, 1, sizeof header, file_.get()) != sizeof header) {
            return Fail(error, "write error");
        }
    }
    return true;
}

bool RecordingWriter::Append(std::span<const uint16_t> codes, std::string* error) {
    if (!file_) return Fail(error, "not open");
    // Tested before anything is written, but a refusal still closes the file like any other
    // failure.
    if (samples_ + codes.size() > kMaxRecordingSamples) return Fail(error, "longer than 59 hours");
    const uint16_t flip = format_ == RecordingFormat::Wav ? 0x8000 : 0;
    // The buffer is a member, so repeated appends can reuse its memory. An empty span passes:
    // nothing is written, and 0 equals the buffer's size.
    bytes_.resize(codes.size() * 2);
    for (size_t i = 0; i < codes.size(); ++i) Put16(&bytes_[2 * i], codes[i] ^ flip);
    if (std::fwrite(bytes_.data(), 1, bytes_.size(), file_.get()) != bytes_.size()) {
        return Fail(error, std::string("write error: ") + std::strerror(errno));
    }
    samples_ += codes.size();
    return true;
}

bool RecordingWriter::Close(std::string* error) {
    if (!file_) return Fail(error, "not open");
    if (format_ == RecordingFormat::Wav) {
        uint8_t header[kWavHeaderBytes];
        WavHeader(header, samples_);
        // Only now is the number of samples known, so the header is written again from the start
        // of the file.
        if (std::fseek(file_.get(), 0, SEEK_SET) != 0 ||
            std::fwrite(header, 1, sizeof header, file_.get()) != sizeof header) {
            return Fail(error, "write error");
        }
    }
    // Ownership is given up first, because fclose ends the stream even when it fails and a second
    // close would be undefined. Its result counts, since buffered samples may reach the disk only
    // here.
    std::FILE* f = file_.release();
    if (std::fclose(f) != 0) {
        return Fail(error, std::string("write error: ") + std::strerror(errno));
    }
    return true;
}

bool WriteRecording(const std::string& path, std::span<const uint16_t> codes,
                    std::string* error) {
    RecordingWriter writer;
    // Stops at the first step that fails; Fail has then already closed the file and set the
    // message.
    return writer.Open(path, error) && writer.Append(codes, error) && writer.Close(error);
}

}  // namespace daq
