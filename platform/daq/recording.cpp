#include "platform/daq/recording.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/daq/board.h"

namespace daq {
namespace {

constexpr size_t kWavHeaderBytes = 44;
constexpr int kMaxChunks = 1000;  // a WAV file with more chunks than this is not ours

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

bool EndsWithIgnoringCase(std::string_view s, std::string_view tail) {
    if (s.size() < tail.size()) return false;
    for (size_t i = 0; i < tail.size(); ++i) {
        const auto a = static_cast<unsigned char>(s[s.size() - tail.size() + i]);
        if (std::tolower(a) != tail[i]) return false;
    }
    return true;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
    os::FilePtr f = os::OpenFile(path, "rb");
    if (!f) {
        *error = path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    constexpr uint64_t kMaxBytes = kMaxRecordingSamples * 2 + kWavHeaderBytes + 4096;
    uint8_t block[65536];
    for (;;) {
        const size_t got = std::fread(block, 1, sizeof block, f.get());
        bytes->insert(bytes->end(), block, block + got);
        if (bytes->size() > kMaxBytes) {
            *error = path + ": longer than a recording may be (7.4 hours)";
            return false;
        }
        if (got < sizeof block) break;
    }
    if (std::ferror(f.get())) {
        *error = path + ": read error";
        return false;
    }
    return true;
}

bool DecodeU16(const std::vector<uint8_t>& bytes, std::vector<uint16_t>* codes,
               std::string* why) {
    if (bytes.size() % 2 != 0) {
        *why = "odd number of bytes: not 16-bit codes";
        return false;
    }
    codes->resize(bytes.size() / 2);
    for (size_t i = 0; i < codes->size(); ++i) (*codes)[i] = Le16(&bytes[2 * i]);
    return true;
}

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
bool DecodeWav(const std::vector<uint8_t>& bytes, std::vector<uint16_t>* codes,
               std::string* why) {
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        *why = "not a RIFF WAVE file";
        return false;
    }
    bool haveFormat = false;
    size_t pos = 12;
    for (int chunk = 0; chunk < kMaxChunks && pos + 8 <= bytes.size(); ++chunk) {
        const uint8_t* head = bytes.data() + pos;
        const uint32_t size = Le32(head + 4);
        const size_t body = pos + 8;
        if (size > bytes.size() - body) {
            *why = "a chunk runs past the end of the file";
            return false;
        }
        if (std::memcmp(head, "fmt ", 4) == 0) {
            if (!CheckFormatChunk(bytes.data() + body, size, why)) return false;
            haveFormat = true;
        } else if (std::memcmp(head, "data", 4) == 0) {
            if (!haveFormat) break;
            if (size % 2 != 0) {
                *why = "odd number of data bytes";
                return false;
            }
            codes->resize(size / 2);
            for (size_t i = 0; i < codes->size(); ++i) {
                (*codes)[i] = static_cast<uint16_t>(Le16(&bytes[body + 2 * i]) ^ 0x8000);
            }
            return true;
        }
        pos = body + size + (size & 1);  // chunks are padded to even sizes
    }
    *why = haveFormat ? "no data chunk" : "no format chunk before the data";
    return false;
}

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
    if (EndsWithIgnoringCase(path, ".u16")) return RecordingFormat::U16;
    if (EndsWithIgnoringCase(path, ".wav")) return RecordingFormat::Wav;
    return std::nullopt;
}

bool ReadRecording(const std::string& path, std::vector<uint16_t>* codes, std::string* error) {
    std::string why;
    codes->clear();
    const std::optional<RecordingFormat> format = RecordingFormatOf(path);
    if (!format) {
        *error = path + ": not a recording (the name must end in .u16 or .wav)";
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, &bytes, error)) return false;
    const bool ok = *format == RecordingFormat::U16 ? DecodeU16(bytes, codes, &why)
                                                    : DecodeWav(bytes, codes, &why);
    if (ok && codes->empty()) why = "holds no samples";
    if (ok && codes->size() > kMaxRecordingSamples) why = "longer than 7.4 hours";
    if (!why.empty()) {
        codes->clear();
        *error = path + ": " + why;
        return false;
    }
    return true;
}

// ---- Writing --------------------------------------------------------------------------------

bool RecordingWriter::Fail(std::string* error, const std::string& what) {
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
        WavHeader(header, 0);
        if (std::fwrite(header, 1, sizeof header, file_.get()) != sizeof header) {
            return Fail(error, "write error");
        }
    }
    return true;
}

bool RecordingWriter::Append(std::span<const uint16_t> codes, std::string* error) {
    if (!file_) return Fail(error, "not open");
    if (samples_ + codes.size() > kMaxRecordingSamples) return Fail(error, "longer than 7.4 hours");
    const uint16_t flip = format_ == RecordingFormat::Wav ? 0x8000 : 0;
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
        if (std::fseek(file_.get(), 0, SEEK_SET) != 0 ||
            std::fwrite(header, 1, sizeof header, file_.get()) != sizeof header) {
            return Fail(error, "write error");
        }
    }
    std::FILE* f = file_.release();
    if (std::fclose(f) != 0) {
        return Fail(error, std::string("write error: ") + std::strerror(errno));
    }
    return true;
}

bool WriteRecording(const std::string& path, std::span<const uint16_t> codes,
                    std::string* error) {
    RecordingWriter writer;
    return writer.Open(path, error) && writer.Append(codes, error) && writer.Close(error);
}

}  // namespace daq
