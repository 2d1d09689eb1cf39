/*
 * Checks the settings in two halves: first the bytes they are encoded to, in memory, then
 * setup.stp loaded and saved on disk. The first half passes values through EncodeSettings and
 * DecodeSettings, while the second works on the global settings object that LoadSettings fills and
 * SaveSettings writes. That global outlives a test, so a disk test assigns it or loads over it
 * before checking it.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Values that differ from the defaults wherever a test must tell them apart: 80 against 60 for
// graphRangeMax, 400 against 360 for speedMax, 0 against 1 for showZeroOvertravel.
Settings Sample() {
    Settings s = Settings::Defaults();
    s.units = UNITS_MM;
    s.graphRangeMin = -7;
    s.graphRangeMax = 80;
    s.specTopLimit = 33;
    s.specLowLimit = -4;
    s.sensitivity = 2.61f;
    s.doubleDomeSensitivity = 3;
    s.maxStrokes = 1001;
    s.protectionEnabled = 1;
    s.speedMax = 400;
    s.speedMin = 200;
    s.showZeroOvertravel = 0;
    return s;
}

// Compares the representation, because == would call a NaN unequal to itself and 0.0f equal to
// -0.0f.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(SettingsFileTest, RoundTripKeepsEveryFieldBitForBit) {
    const Settings s = Sample();
    const auto bytes = EncodeSettings(s);
    const Settings back = DecodeSettings(bytes);
    EXPECT_EQ(back.units, s.units);
    EXPECT_EQ(back.graphRangeMin, -7);
    EXPECT_EQ(back.graphRangeMax, 80);
    EXPECT_EQ(back.specTopLimit, 33);
    EXPECT_EQ(back.specLowLimit, -4);
    EXPECT_TRUE(SameBits(back.sensitivity, 2.61f));
    EXPECT_EQ(back.doubleDomeSensitivity, 3);
    EXPECT_EQ(back.maxStrokes, 1001);
    EXPECT_EQ(back.protectionEnabled, 1);
    EXPECT_EQ(back.speedMax, 400);
    EXPECT_EQ(back.speedMin, 200);
    EXPECT_EQ(back.showZeroOvertravel, 0);
}

TEST(SettingsFileTest, LayoutIsPackedLittleEndianWithUnalignedSpeeds) {
    const auto b = EncodeSettings(Settings::Defaults());
    ASSERT_EQ(b.size(), 42u);
    // As a little-endian 32-bit value, -2 is FE FF FF FF: offset 4 holds the low byte and offset 7
    // the sign-carrying high byte.
    EXPECT_EQ(b[4], 0xFE);  // -2
    EXPECT_EQ(b[7], 0xFF);
    const uint8_t sensitivity[4] = {0x66, 0x66, 0x26, 0x40};  // 2.6f is 0x40266666
    EXPECT_EQ(std::memcmp(&b[20], sensitivity, 4), 0);
    // 360 is 0x168, so 0x68 comes first and 0x01 follows. The speeds start at 33 and 37, neither a
    // multiple of four; adding padding would move them and break existing files.
    EXPECT_EQ(b[33], 360 & 0xFF);
    EXPECT_EQ(b[34], 360 >> 8);
    EXPECT_EQ(b[37], 240);
    EXPECT_EQ(b[41], 1);
}

TEST(SettingsFileTest, ShorterAndLongerFilesByLength) {
    const auto full = EncodeSettings(Sample());
    struct Case { size_t length; bool read; int32_t speedMax; uint8_t showZero; };
    // Below 33 bytes nothing is taken from the file. The speeds fill offsets 33 to 40 and are
    // taken as a pair: at 40 bytes speedMax is complete, but speedMin lacks its last byte, so both
    // stay at the defaults. Byte 42 adds showZeroOvertravel.
    const Case cases[] = {
        {0, false, 360, 1},  {32, false, 360, 1}, {33, true, 360, 1}, {34, true, 360, 1},
        {40, true, 360, 1},  {41, true, 400, 1},  {42, true, 400, 0}, {100, true, 400, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(full.begin(), full.end());
        // Cuts the encoding short or pads it with 0xAB, so the 100-byte case shows that surplus
        // bytes are ignored.
        bytes.resize(c.length, 0xAB);
        const Settings s = DecodeSettings(bytes);
        EXPECT_EQ(s.graphRangeMax, c.read ? 80 : 60) << c.length;
        EXPECT_EQ(s.speedMax, c.speedMax) << c.length;
        EXPECT_EQ(s.speedMin, c.speedMax == 400 ? 200 : 240) << c.length;
        EXPECT_EQ(s.showZeroOvertravel, c.showZero) << c.length;
    }
}

// A sensitivity that no dialog stores is damage: the default stands in, the rest is kept.
TEST(SettingsFileTest, DamagedSensitivityGivesTheDefaultAndKeepsTheOtherFields) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float stored;
        bool usable;
    };
    // The floor itself is accepted and the next float below it is not, so the limit is inclusive.
    // Being positive is not enough, as the denormal shows, and the largest finite float still
    // passes.
    const Case cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), false},
        {-std::numeric_limits<float>::quiet_NaN(), false},
        {inf, false},
        {-inf, false},
        {0.0f, false},
        {-0.0f, false},
        {-2.6f, false},
        {std::numeric_limits<float>::denorm_min(), false},
        {std::nextafter(SENSITIVITY_FLOOR, 0.0f), false},
        {SENSITIVITY_FLOOR, true},
        {2.61f, true},
        {std::numeric_limits<float>::max(), true},
    };
    for (const Case& c : cases) {
        Settings s = Sample();
        s.sensitivity = c.stored;
        const Settings back = DecodeSettings(EncodeSettings(s));
        EXPECT_EQ(IsUsableSensitivity(c.stored), c.usable) << c.stored;
        EXPECT_TRUE(SameBits(back.sensitivity, c.usable ? c.stored : 2.6f)) << c.stored;
        EXPECT_EQ(back.specTopLimit, 33) << c.stored;
        EXPECT_EQ(back.showZeroOvertravel, 0) << c.stored;
    }
}

}  // namespace

// ---- The file on disk -----------------------------------------------------------------------

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/os/paths.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_root.h"

namespace {

namespace fs = std::filesystem;

// The test compares the working directory after loading and saving, and TearDown puts it back so
// that a change cannot spill into the next test.
class SettingsDiskTest : public ::testing::Test {
protected:
    void SetUp() override { cwd_ = fs::current_path(); }
    void TearDown() override { fs::current_path(cwd_); }
    fs::path File() const { return root_.path() / "Corvane" / "setup.stp"; }

    testsupport::ScratchRoot root_;
    fs::path cwd_;
};

TEST_F(SettingsDiskTest, MissingFolderGivesDefaultsAndTheFirstSaveCreatesIt) {
    settings = Settings{};
    LoadSettings();
    EXPECT_EQ(settings.graphRangeMax, 60);
    EXPECT_EQ(settings.maxStrokes, 500);
    EXPECT_EQ(settings.showZeroOvertravel, 1);
    EXPECT_EQ(fs::current_path(), cwd_);

    settings.specTopLimit = 41;
    ASSERT_TRUE(SaveSettings());
    EXPECT_EQ(fs::file_size(File()), 42u);
    EXPECT_FALSE(fs::exists(File().string() + ".new"));
    EXPECT_EQ(fs::current_path(), cwd_);
    settings = Settings{};
    LoadSettings();
    EXPECT_EQ(settings.specTopLimit, 41);
}

TEST_F(SettingsDiskTest, ShortFileOnDiskTakesTheMissingDefaults) {
    fs::create_directories(File().parent_path());
    Settings s = Settings::Defaults();
    s.speedMax = 500;
    s.showZeroOvertravel = 0;
    const auto bytes = EncodeSettings(s);
    // Writes 41 of the 42 bytes, which drops just showZeroOvertravel. The temporary stream closes
    // at the end of the statement, so the data is in the file before LoadSettings reads it.
    std::ofstream(File(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 41);
    LoadSettings();
    EXPECT_EQ(settings.speedMax, 500);
    EXPECT_EQ(settings.showZeroOvertravel, 1);
}

TEST_F(SettingsDiskTest, FailedSaveSaysSoAndKeepsTheOldFile) {
    settings = Settings::Defaults();
    ASSERT_TRUE(SaveSettings());
    settings.specTopLimit = 99;
    {
        // No file may grow past 10 bytes, as on a full disk, whoever runs the test.
        const sighandler_t oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        rlimit old {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit small = old;
        // Lowers the soft limit and leaves the hard one, so the old limit can be restored without
        // privileges.
        small.rlim_cur = 10;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        EXPECT_FALSE(SaveSettings());
        ::setrlimit(RLIMIT_FSIZE, &old);
        ::signal(SIGXFSZ, oldHandler);
    }
    LoadSettings();
    // 30 comes from the first save; 99 here would mean that the failed save had reached the file.
    EXPECT_EQ(settings.specTopLimit, 30);
    EXPECT_EQ(std::distance(fs::directory_iterator(File().parent_path()), {}), 1)
        << "nothing left beside setup.stp";
}

TEST_F(SettingsDiskTest, ADamagedSensitivityIsReadAsTheDefaultAndTheFileLeftAsItIs) {
    fs::create_directories(File().parent_path());
    Settings s = Settings::Defaults();
    s.sensitivity = std::numeric_limits<float>::quiet_NaN();
    s.specTopLimit = 44;
    const auto bytes = EncodeSettings(s);
    std::ofstream(File(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    LoadSettings();
    EXPECT_EQ(settings.sensitivity, 2.6f);
    EXPECT_EQ(settings.specTopLimit, 44);
    const SettingsRead read = ReadSettingsFile(SETTINGS_FILE);
    EXPECT_TRUE(read.sensitivityDamaged);
    EXPECT_FALSE(read.defaults);
    std::ifstream in(File(), std::ios::binary);
    const std::vector<uint8_t> after{std::istreambuf_iterator<char>(in), {}};
    // Loading must not write the replacement sensitivity back: the stored NaN stays in the file.
    EXPECT_EQ(after, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// A FIFO in place of setup.stp: start-up must go on with the defaults, not wait for a writer.
TEST_F(SettingsDiskTest, AFifoInPlaceOfTheFileGivesTheDefaultsWithoutWaiting) {
    fs::create_directories(File().parent_path());
    ASSERT_EQ(::mkfifo(File().c_str(), 0644), 0);
    // Opening a FIFO for reading normally blocks until a writer appears, so the load runs in a
    // child and a hang comes back as an empty result.
    const auto code = testsupport::RunInChild([] {
        settings = Settings{};
        LoadSettings();
        return settings.graphRangeMax == 60 && settings.sensitivity == 2.6f ? 0 : 1;
    });
    ASSERT_TRUE(code.has_value()) << "reading the settings hung on the FIFO";
    EXPECT_EQ(*code, 0);
}

TEST_F(SettingsDiskTest, FolderThatCannotBeMadeFailsTheSave) {
    // A regular file holding the folder's name stops the folder from being created, even for root,
    // where permission bits would not.
    std::ofstream(root_.path() / "Corvane") << "a file where the folder belongs";
    settings = Settings::Defaults();
    EXPECT_FALSE(SaveSettings());
}

}  // namespace
