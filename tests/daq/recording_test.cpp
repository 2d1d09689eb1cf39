// Recordings round-trip in both formats; bad ones give a clear error, never a crash.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/daq/recording.h"
#include "platform/daq/replay.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_root.h"

namespace {

// Checks WriteRecording, ReadRecording and Replay against real files in a scratch folder. Tests
// either write codes through WriteRecording or lay down bytes by hand with Wav, then read them
// back and compare samples, raw bytes or error text. What a return value can't show is measured
// from outside: a child process reveals a read that hangs, and counters under /proc show the bytes
// read and the memory held. Huge recordings are made by stretching a tiny file with resize_file.
std::vector<uint16_t> SomeCodes() {
    std::vector<uint16_t> codes = {0, 1, 32767, 32768, 32769, 65534, 65535};
    for (uint16_t i = 0; i < 1000; ++i) codes.push_back(static_cast<uint16_t>(i * 65));
    return codes;
}

std::string ReadBytes(const std::filesystem::path& file) {
    // Binary mode keeps each byte as stored. A file that can't be opened comes back as an empty
    // string.
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class RecordingTest : public ::testing::Test {
protected:
    std::string File(const std::string& name) const { return (root_.path() / name).string(); }
    testsupport::ScratchRoot root_;
};

TEST_F(RecordingTest, RoundTripsInBothFormats) {
    const std::vector<uint16_t> codes = SomeCodes();
    // The upper-case name checks that the ending is matched without regard to case.
    for (const char* name : {"a.u16", "b.wav", "c.WAV"}) {
        SCOPED_TRACE(name);
        std::string error;
        ASSERT_TRUE(daq::WriteRecording(File(name), codes, &error)) << error;
        std::vector<uint16_t> back;
        ASSERT_TRUE(daq::ReadRecording(File(name), &back, &error)) << error;
        EXPECT_EQ(back, codes);
    }
}

TEST_F(RecordingTest, FormatsAreRawCodesAndSixteenBitPcmAroundZeroVolts) {
    // 0x1234 has two different bytes, so it shows the byte order. In the WAV it becomes 0x1234 -
    // 0x8000, which is 0x9234 in 16 bits and is stored as 34 92.
    const std::vector<uint16_t> codes = {32768, 0, 65535, 0x1234};
    std::string error;
    ASSERT_TRUE(daq::WriteRecording(File("x.u16"), codes, &error));
    // Low byte first: 32768 is 0x8000, stored as 00 80. The length 8 is needed because the zero
    // bytes would otherwise end the literal early.
    EXPECT_EQ(ReadBytes(root_.path() / "x.u16"),
              std::string("\x00\x80\x00\x00\xff\xff\x34\x12", 8));

    ASSERT_TRUE(daq::WriteRecording(File("x.wav"), codes, &error));
    const std::string wav = ReadBytes(root_.path() / "x.wav");
    // A 44-byte header, then four samples of two bytes.
    ASSERT_EQ(wav.size(), 44u + 8u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(wav.substr(24, 4), std::string("\x10\x27\x00\x00", 4)) << "10000 Hz";
    EXPECT_EQ(wav.substr(36, 8), std::string("data\x08\x00\x00\x00", 8));
    // 0 V is silence; code 0 is the most negative sample, 65535 the most positive.
    EXPECT_EQ(wav.substr(44), std::string("\x00\x00\x00\x80\xff\x7f\x34\x92", 8));
}

// A minimal WAV with the given format fields and data.
std::string Wav(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits,
                const std::string& data, uint32_t dataSize) {
    // The lowest n bytes of v, least significant first: le(10000, 4) gives 10 27 00 00.
    auto le = [](uint32_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += static_cast<char>(v >> (8 * i));
        return s;
    };
    // The sizes come from dataSize and not from data, so a header can promise more than follows
    // it. The header is 44 bytes long, with the "data" tag at offset 36. Byte rate and frame size
    // stay those of 16-bit mono whatever channels and bits say.
    return "RIFF" + le(36 + dataSize, 4) + "WAVEfmt " + le(16, 4) + le(format, 2) +
           le(channels, 2) + le(rate, 4) + le(rate * 2, 4) + le(2, 2) + le(bits, 2) + "data" +
           le(dataSize, 4) + data;
}

TEST_F(RecordingTest, BadRecordingsGiveAClearError) {
    const std::string four(4, '\0');
    // Each case should fail for the one reason in says. short.wav promises 400 data bytes but
    // holds 4, and nodata.wav is cut at byte 36, just before its "data" tag.
    const struct {
        const char* name;
        std::string bytes;  // not written when empty and the name says "missing"
        const char* says;
    } cases[] = {
        {"missing.u16", "", "cannot open"},
        {"empty.u16", "", "holds no samples"},
        {"odd.u16", std::string("\x01\x02\x03", 3), "odd number of bytes"},
        {"empty.wav", "", "not a RIFF WAVE file"},
        {"text.wav", "hello, this is not a wave file at all", "not a RIFF WAVE file"},
        {"stereo.wav", Wav(1, 2, 10000, 16, four, 4), "not 16-bit mono PCM"},
        {"float.wav", Wav(3, 1, 10000, 32, four, 4), "not 16-bit mono PCM"},
        {"rate.wav", Wav(1, 1, 8000, 16, four, 4), "sample rate 8000 Hz"},
        {"short.wav", Wav(1, 1, 10000, 16, four, 400), "runs past the end"},
        {"silent.wav", Wav(1, 1, 10000, 16, "", 0), "holds no samples"},
        {"nodata.wav", Wav(1, 1, 10000, 16, "", 0).substr(0, 36), "no data chunk"},
        {"sound.mp3", "ID3", "must end in .u16 or .wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) != "missing.u16") root_.Write(root_.path() / c.name, c.bytes);
        // Filled beforehand, so the emptiness check below proves that a failed read clears the
        // caller's vector.
        std::vector<uint16_t> codes = {1, 2, 3};
        std::string error;
        EXPECT_FALSE(daq::ReadRecording(File(c.name), &codes, &error));
        EXPECT_TRUE(codes.empty());
        EXPECT_NE(error.find(c.name), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        // Cleared so that the text left by ReadRecording can't satisfy the check on Replay::Open,
        // which must report the same reason itself.
        error.clear();
        EXPECT_FALSE(daq::Replay::Open(File(c.name), daq::Replay::Loop::Once, &error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

// A FIFO would block the read for ever and a link to /dev/zero never end: neither is read.
TEST_F(RecordingTest, WhatIsNotARegularFileIsRefusedUnread) {
    // Nothing ever opens the other end for writing, so a plain open for reading would wait here
    // without end.
    ASSERT_EQ(::mkfifo(File("fifo.wav").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/zero", File("zero.u16"));
    for (const char* name : {"fifo.wav", "zero.u16"}) {
        SCOPED_TRACE(name);
        // In a child a hang costs only that process, and it shows as a missing exit code instead
        // of stalling the whole run.
        const auto code = testsupport::RunInChild([&] {
            std::vector<uint16_t> codes;
            std::string error;
            const bool read = daq::ReadRecording(File(name), &codes, &error);
            // Only the exit code comes back from the child, so the full error text is compared
            // there; 0 means refused with exactly this message.
            return !read && error == File(name) + ": not a regular file" ? 0 : 1;
        });
        ASSERT_TRUE(code.has_value()) << "the read hung";
        EXPECT_EQ(*code, 0);
    }
}

// The bytes this process has read so far, by the kernel's count; nullopt without that count.
std::optional<uint64_t> BytesReadByThisProcess() {
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    // Each line is a label and a number. Reading stops at white space, so the colon stays part of
    // the key.
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    return std::nullopt;
}

// A recording over the limit is refused by its size, before a byte of it is read.
TEST_F(RecordingTest, ARecordingTooLongIsRefusedUnread) {
    // Two bytes a sample at the limit, plus 1 MiB, so that a WAV header can't account for the
    // excess.
    const uint64_t tooLong = daq::kMaxRecordingSamples * 2 + 1024 * 1024;
    for (const char* name : {"long.u16", "long.wav"}) {
        SCOPED_TRACE(name);
        {
            // resize_file needs an existing file. The temporary stream closes at the end of this
            // statement, so the four bytes are on file before the size changes.
            std::ofstream(File(name)) << "RIFF";
        }
        std::filesystem::resize_file(File(name), tooLong);  // sparse: no disk taken
        const std::optional<uint64_t> before = BytesReadByThisProcess();
        if (!before) GTEST_SKIP() << "this kernel does not count the bytes a process reads";
        std::vector<uint16_t> codes;
        std::string error;
        EXPECT_FALSE(daq::ReadRecording(File(name), &codes, &error));
        EXPECT_NE(error.find("longer than a recording may be"), std::string::npos) << error;
        // Not compared with zero, since reading /proc/self/io adds to the same count. 64 KiB
        // leaves room for that and is still far below the file's size, which is over 1 MiB.
        EXPECT_LT(*BytesReadByThisProcess() - *before, 64u * 1024) << "read before refused";
        std::filesystem::remove(File(name));
    }
}

TEST_F(RecordingTest, WritingWhereNoFileCanBeMadeFails) {
    std::string error;
    // The missing folders are not created on the way; the write fails instead.
    EXPECT_FALSE(daq::WriteRecording(File("no/such/folder/x.u16"), SomeCodes(), &error));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
    EXPECT_FALSE(daq::WriteRecording(File("x.txt"), SomeCodes(), &error));
    EXPECT_NE(error.find(".u16 or .wav"), std::string::npos) << error;
}

TEST_F(RecordingTest, ReplayPlaysOnceOrOverAndOver) {
    const std::vector<uint16_t> codes = {10, 20, 30};
    std::string error;
    ASSERT_TRUE(daq::WriteRecording(File("r.u16"), codes, &error));

    auto once = daq::Replay::Open(File("r.u16"), daq::Replay::Loop::Once, &error);
    ASSERT_TRUE(once) << error;
    std::vector<uint16_t> out(5, 0);
    // Takes 10 and 20, so that Level has 30 to show without using it up: the next Read must still
    // deliver it.
    EXPECT_EQ(once->Read(std::span<uint16_t>(out).first(2)), 2u);
    EXPECT_EQ(once->Level(), 30) << "the next sample, not taken";
    EXPECT_EQ(once->Read(std::span<uint16_t>(out).subspan(2)), 1u) << "then the end";
    // The last two places keep their zeros, so a short read leaves the rest of the buffer alone.
    EXPECT_EQ(out, (std::vector<uint16_t>{10, 20, 30, 0, 0}));

    auto looped = daq::Replay::Open(File("r.u16"), daq::Replay::Loop::Forever, &error);
    ASSERT_TRUE(looped) << error;
    std::vector<uint16_t> seven(7);
    // Seven is 3 + 3 + 1: a single call has to pass the end of the recording twice.
    EXPECT_EQ(looped->Read(seven), 7u);
    EXPECT_EQ(seven, (std::vector<uint16_t>{10, 20, 30, 10, 20, 30, 10}));
}

// The process's resident memory in kB, from /proc; 0 when it cannot be read.
uint64_t ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        uint64_t kb = 0;
        // A label without a readable number is not taken; the failed stream then ends the loop and
        // the result is 0.
        if (key == "VmRSS:" && status >> kb) return kb;
    }
    return 0;
}

// A recording is played as it is read: one of a whole day opens at once and costs no more memory
// than a short one.
TEST_F(RecordingTest, ADayLongRecordingPlaysInLittleMemory) {
    // 864,000,000 samples at 10000 a second, or 1,728,000,000 bytes, which still fits the 32-bit
    // size field of a WAV header.
    const uint64_t day = uint64_t{24} * 3600 * 10000;
    for (const char* name : {"day.u16", "day.wav"}) {
        SCOPED_TRACE(name);
        const bool wav = std::string(name).ends_with(".wav");
        {
            std::ofstream out(File(name), std::ios::binary);
            // The header promises the whole day although no data is written yet; the resize below
            // supplies it as zeros.
            if (wav) out << Wav(1, 1, 10000, 16, "", static_cast<uint32_t>(2 * day));
        }
        std::filesystem::resize_file(File(name),
                                     (wav ? 44 : 0) + 2 * day);  // sparse
        const uint64_t before = ResidentKb();
        if (before == 0) GTEST_SKIP() << "no resident memory in /proc/self/status";
        std::string error;
        auto replay = daq::Replay::Open(File(name), daq::Replay::Loop::Once, &error);
        ASSERT_TRUE(replay) << error;
        EXPECT_EQ(replay->Length(), day);
        // One minute at 10000 samples a second. The fill value 1 differs from both results
        // expected below, so places that were never written would show.
        std::vector<uint16_t> minute(600000, 1);
        EXPECT_EQ(replay->Read(minute), minute.size());
        // Zero bytes mean code 0 in a .u16 file, but in a WAV a zero sample is 0 V, which is code
        // 32768.
        EXPECT_EQ(minute.back(), wav ? 32768 : 0) << "the file's zeros";
        // The limit is 8 MiB and includes the 1.2 MB minute buffer; holding the whole recording
        // would take about 1.7 GB.
        EXPECT_LT(ResidentKb() - before, 8u * 1024) << "kB more after opening and a minute";
        std::filesystem::remove(File(name));
    }
}

// Played in blocks, read in pieces of any size, the stream is the recording's, once or looped.
TEST_F(RecordingTest, TheStreamIsTheRecordingWhateverTheReadSizes) {
    // Two full blocks and 37 samples, so the last block is a partial one.
    std::vector<uint16_t> codes(2 * daq::Replay::kBlockSamples + 37);
    // 7919 is odd, so the codes repeat only after 65536 samples and a skipped or repeated stretch
    // shows up as a mismatch.
    for (size_t i = 0; i < codes.size(); ++i) codes[i] = static_cast<uint16_t>(i * 7919);
    std::string error;
    for (const char* name : {"s.u16", "s.wav"}) {
        ASSERT_TRUE(daq::WriteRecording(File(name), codes, &error)) << error;
        // The last size is larger than the recording, so one read has to cross each block border
        // and, when looped, the end as well.
        for (const size_t piece : {size_t{1}, size_t{100}, size_t{9999}, codes.size() + 5}) {
            SCOPED_TRACE(std::string(name) + ", pieces of " + std::to_string(piece));
            for (const auto loop : {daq::Replay::Loop::Once, daq::Replay::Loop::Forever}) {
                auto replay = daq::Replay::Open(File(name), loop, &error);
                ASSERT_TRUE(replay) << error;
                // A single play is asked for five samples too many to prove that it stops; a
                // looped one runs far enough to pass the end twice.
                const size_t wanted =
                    loop == daq::Replay::Loop::Once ? codes.size() + 5 : 2 * codes.size() + 3;
                std::vector<uint16_t> played;
                std::vector<uint16_t> buffer(piece);
                while (played.size() < wanted) {
                    const bool over =
                        loop == daq::Replay::Loop::Once && played.size() == codes.size();
                    // The next sample; after the end of a single play, the last.
                    EXPECT_EQ(replay->Level(),
                              over ? codes.back() : codes[played.size() % codes.size()]);
                    const size_t got = replay->Read(buffer);
                    played.insert(played.end(), buffer.begin(),
                                  buffer.begin() + static_cast<std::ptrdiff_t>(got));
                    // A short read means the signal is over. In a looped play that would be wrong,
                    // and the size check below then fails.
                    if (got < piece) break;
                }
                // The last piece may run past wanted: reads of 100 seldom end exactly on it.
                played.resize(std::min(played.size(), wanted));
                std::vector<uint16_t> expected;
                while (expected.size() < played.size())
                    expected.insert(expected.end(), codes.begin(), codes.end());
                expected.resize(played.size());
                EXPECT_EQ(played.size(), loop == daq::Replay::Loop::Once ? codes.size() : wanted);
                EXPECT_EQ(played, expected);
            }
        }
    }
}

// A recording cut short while it plays ends the signal and says why; nothing made up follows.
TEST_F(RecordingTest, ARecordingCutWhilePlayingEndsWithTheReason) {
    std::vector<uint16_t> codes(4 * daq::Replay::kBlockSamples, 500);
    std::string error;
    ASSERT_TRUE(daq::WriteRecording(File("cut.u16"), codes, &error)) << error;
    auto replay = daq::Replay::Open(File("cut.u16"), daq::Replay::Loop::Forever, &error);
    ASSERT_TRUE(replay) << error;
    // The size is in bytes, not samples: what remains is one block of whole samples and half of
    // another sample.
    std::filesystem::resize_file(File("cut.u16"), 2 * daq::Replay::kBlockSamples + 1);
    std::vector<uint16_t> out(codes.size());
    const size_t got = replay->Read(out);
    EXPECT_LT(got, codes.size());
    EXPECT_GE(got, daq::Replay::kBlockSamples) << "what was read before the cut is played";
    // The buffer started as zeros and each recorded code is 500, so a made-up sample among those
    // counted would stand out.
    EXPECT_TRUE(std::all_of(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(got),
                            [](uint16_t c) { return c == 500; }));
    EXPECT_NE(replay->Error().find("cut.u16: cannot be read after sample"), std::string::npos)
        << replay->Error();
    // The failure lasts: even a looped replay must not start again from the beginning.
    EXPECT_EQ(replay->Read(out), 0u) << "and nothing after";
}

}  // namespace
