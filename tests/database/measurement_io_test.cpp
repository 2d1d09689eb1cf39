// Saving the live chart window and loading a file in its place, byte for byte.
#include <sys/stat.h>

#include <cmath>
#include <limits>

#include "database/measurement_file.h"
#include "database/measurement_io.h"
#include "database_fixture.h"
#include "tests/support/child_process.h"

namespace dbtest {
namespace {

// Used both by the save and by the expected date text in Head, so the two must stay in step.
const SaveInstant kMarch5{2004, 3, 5, 14, 30, 22};

// Tests fill the ring and run state, save them and compare the raw bytes with ones put together by
// Head and Tail. Most then load the file again with Reload and check the globals it sets.
class MeasurementIoTest : public DatabaseTest {
protected:
    void SetUp() override {
        // The base resets the records, so it must run before the values below are set.
        DatabaseTest::SetUp();
        lastSelection = {"North", "L1", "BM1"};
        // Each sample differs from its neighbours, so a shift or swap shows. The values run from
        // 30000 to 37000 and so cross 32767, where a signed 16-bit reading would go wrong.
        for (int i = 0; i < SIGNATURE_LENGTH; ++i)
            signatureBuffer.samples[i] = static_cast<uint16_t>(30000 + 7 * i);
        // A negative baseline and a peak above 32767 show that the first is kept as a signed
        // number and the second as an unsigned 16-bit one.
        runState.lastBaseline = -1234;
        runState.lastPeak = 40000;
        runState.signatureOvertravel = 3.25f;
    }
    // Items 1 to 5 as the save of kMarch5 into North, L1, BM1 writes them.
    static Bytes Head(uint32_t n) {
        // The four texts take 10 + 7 + 8 + 23 = 48 bytes with their counts. The stroke count is
        // therefore at offset 48 and the first overtravel at 52, offsets the tests below use
        // directly.
        Bytes b;
        b.Text("North").Text("L1").Text("BM1").Text("05 Mar 2004, 14:30").U32(n);
        return b;
    }
    // Items 9 to 17 with the default chart settings.
    static void Tail(Bytes& b) {
        // The whole tail is 2002 bytes of samples, 4 for the baseline, 2 for the peak and 24 for
        // the chart settings, 2032 in all.
        for (int i = 0; i < SIGNATURE_LENGTH; ++i) b.U16(static_cast<uint16_t>(30000 + 7 * i));
        b.I32(-1234).U16(40000);
        b.I32(60).I32(-2).I32(360).I32(240).I32(30).I32(5);
    }
    std::vector<uint8_t> Save() {
        const std::string path = File("m.otr");
        // An ASSERT cannot stand in a function that returns a value, so a failed save is noted
        // here and then shows up as wrong bytes.
        EXPECT_TRUE(WriteMeasurement(path, kMarch5));
        return ReadAll(path);
    }
    void ThreeStrokes(float newest) {
        // Only the slots and the write index are set. The window start and the wrapped flag stay
        // as they were, which matters to a test that calls this after a load.
        Slot(0, 12.0f, 300);
        Slot(1, 0.0f, 301);
        Slot(2, newest, -1);
        strokeHistory.writeIndex = 3;
    }
    // A load from a fresh start, as the monitor would be between measurements.
    LoadResult Reload(const std::vector<uint8_t>& bytes) {
        // Clears the ring so that what is checked afterwards comes from the file. The settings and
        // the backup flag are left alone, which the backup test relies on.
        ResetEngineRecords();
        WriteAll(File("in.otr"), bytes);
        return LoadMeasurement(File("in.otr"));
    }
};

TEST_F(MeasurementIoTest, NewestZeroWritesTheSignatureOvertravelAndLoadsTheStatistics) {
    ThreeStrokes(0.0f);
    Bytes expected = Head(3);
    // The extra single stands between the overtravels and the speeds. It is there because the
    // newest overtravel is zero.
    expected.F32(12.0f).F32(0.0f).F32(0.0f).F32(3.25f).I32(300).I32(301).I32(-1);
    Tail(expected);
    const auto bytes = Save();
    EXPECT_EQ(bytes, expected.b);
    // 16 + the four counts (6, 3, 4, 19) + 2036 + 8 N + 4 for the extra single.
    EXPECT_EQ(bytes.size(), 16u + 32u + 2036u + 8u * 3u + 4u);
    // 12.0 and the signature overtravel in IEEE single, little-endian.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 52, bytes.begin() + 56),
              (std::vector<uint8_t>{0x00, 0x00, 0x40, 0x41}));

    ASSERT_EQ(Reload(bytes), LoadResult::Loaded);
    // The newest stroke stays zero while the signature overtravel comes from the extra single, so
    // the two differ after the load.
    EXPECT_EQ(runState.lastOvertravel, 0.0f);
    EXPECT_EQ(runState.signatureOvertravel, 3.25f);
    EXPECT_EQ(runState.lastSpeed, -1);
    EXPECT_EQ(openedMeasurement.strokeCount, 3u);
    EXPECT_EQ(openedMeasurement.minOvertravel, 0.0f);
    EXPECT_EQ(openedMeasurement.maxOvertravel, 12.0f);
    // (12 + 0 + 0) / 3 is 4, so zero strokes count in the mean. Of the speeds only 300 and 301
    // count, and their mean of 300.5 is cut to 300.
    EXPECT_EQ(openedMeasurement.meanOvertravel, 4.0f);
    EXPECT_EQ(openedMeasurement.speedCount, 2u);
    EXPECT_EQ(openedMeasurement.meanSpeed, 300);
    EXPECT_EQ(openedMeasurement.maxSpeed, 301);
    EXPECT_EQ(openedMeasurement.minSpeed, 300);
    EXPECT_EQ(openedMeasurement.plant, "North");
    EXPECT_EQ(openedMeasurement.dateTime, "05 Mar 2004, 14:30");
    EXPECT_EQ(strokeHistory.speed[1], 301);
    EXPECT_EQ(signatureBuffer.samples[1000], 30000 + 7000);
    EXPECT_EQ(runState.lastBaseline, -1234);
    EXPECT_EQ(runState.lastPeak, 40000);
    EXPECT_TRUE(runState.signatureAvailable);
    EXPECT_FALSE(runState.firstStrokePending);
    EXPECT_TRUE(chartFullRedraw);
    EXPECT_EQ(strokeHistory.writeIndex, 3u);
    EXPECT_FALSE(strokeHistory.wrapped);
    // The window is sized for review by ReviewWindowSize, which gives at least 51.
    EXPECT_EQ(strokeHistory.windowSize, 51);
}

TEST_F(MeasurementIoTest, NewestNonZeroHasNoExtraSingle) {
    ThreeStrokes(7.5f);
    Bytes expected = Head(3);
    expected.F32(12.0f).F32(0.0f).F32(7.5f).I32(300).I32(301).I32(-1);
    Tail(expected);
    const auto bytes = Save();
    EXPECT_EQ(bytes, expected.b);
    ASSERT_EQ(Reload(bytes), LoadResult::Loaded);
    EXPECT_EQ(runState.lastOvertravel, 7.5f);
    // Without the extra single the newest overtravel serves as the signature overtravel, and the
    // 3.25 set up before the save is not in the file.
    EXPECT_EQ(runState.signatureOvertravel, 7.5f);
}

// -0.0 is zero and NaN is not, in the writer and the reader alike.
TEST_F(MeasurementIoTest, NegativeZeroCountsAsZeroAndNanDoesNot) {
    ThreeStrokes(-0.0f);
    auto bytes = Save();
    EXPECT_EQ(bytes.size(), 16u + 32u + 2036u + 24u + 4u);
    ASSERT_EQ(Reload(bytes), LoadResult::Loaded);
    EXPECT_EQ(runState.signatureOvertravel, 3.25f);

    runState.signatureOvertravel = 3.25f;
    ThreeStrokes(std::numeric_limits<float>::quiet_NaN());
    // The load before this changed the live window and ThreeStrokes does not set its start, so it
    // is put back to slot 0 here.
    strokeHistory.windowStart = 0;
    bytes = Save();
    EXPECT_EQ(bytes.size(), 16u + 32u + 2036u + 24u);
    ASSERT_EQ(Reload(bytes), LoadResult::Loaded);
    // NaN is not equal to itself, so EXPECT_EQ could not check it.
    EXPECT_TRUE(std::isnan(runState.lastOvertravel));
    EXPECT_TRUE(std::isnan(runState.signatureOvertravel));
}

TEST_F(MeasurementIoTest, WindowAcrossTheEndOfTheRingIsWrittenOldestFirst) {
    // Slots 99990 to 100000 are the last eleven of the ring and hold 1 to 11; the next loop goes
    // on from slot 0 with 12 to 21. In the right order the file simply counts up from 1 to 21.
    for (uint32_t i = 99990; i < 100001; ++i) Slot(i, static_cast<float>(i - 99990 + 1), 200);
    for (uint32_t i = 0; i < 10; ++i) Slot(i, static_cast<float>(i + 12), 250);
    Slot(10, 0.0f, 999);  // recorded before the wrap, outside the window
    strokeHistory.windowStart = 99990;
    strokeHistory.writeIndex = 10;
    strokeHistory.wrapped = true;
    EXPECT_EQ(WindowStrokeCount(), 21u);
    Bytes expected = Head(21);
    for (int i = 1; i <= 21; ++i) expected.F32(static_cast<float>(i));
    // The speed changes where the ring wraps, so the speeds must be unrolled in the same way as
    // the overtravels.
    for (int i = 0; i < 21; ++i) expected.I32(i < 11 ? 200 : 250);
    Tail(expected);
    EXPECT_EQ(Save(), expected.b);
}

TEST_F(MeasurementIoTest, FullRingIsWrittenWholeAndLoadsWrapped) {
    // Adding 1 keeps every overtravel above zero, so the file gets no extra single and its size
    // depends on the strokes alone.
    for (uint32_t i = 0; i < 100001; ++i) Slot(i, static_cast<float>(i % 50) + 1.0f, 300);
    strokeHistory.wrapped = true;
    // When the start equals the write index the window is either empty or full; the wrapped flag
    // decides, and here it means all 100001 slots.
    strokeHistory.windowStart = strokeHistory.writeIndex = 5;
    EXPECT_EQ(WindowStrokeCount(), 100001u);
    const auto bytes = Save();
    ASSERT_EQ(bytes.size(), 16u + 32u + 2036u + 8u * 100001u);
    // The oldest stroke is slot 5 (6.0), the newest slot 4 (5.0).
    const auto single = [&](size_t at) {
        float f;
        std::memcpy(&f, bytes.data() + at, 4);
        return f;
    };
    EXPECT_EQ(single(52), 6.0f);
    // The overtravels lie one after another from offset 52, so the last of 100001 is 100000
    // singles further on.
    EXPECT_EQ(single(52 + 4 * 100000), 5.0f);
    ASSERT_EQ(Reload(bytes), LoadResult::Loaded);
    // The load puts the oldest stroke in slot 0. A full ring then has its next write at slot 0
    // again, and the wrapped flag keeps it from looking empty.
    EXPECT_EQ(strokeHistory.writeIndex, 0u);
    EXPECT_TRUE(strokeHistory.wrapped);
    EXPECT_EQ(strokeHistory.windowSize, 100001);
    EXPECT_EQ(strokeHistory.overtravel[0], 6.0f);
}

// Delete Data can leave writeIndex before windowStart: no stroke of the window was recorded.
TEST_F(MeasurementIoTest, EmptyWindowWritesNoStrokesAndLoadsWithoutStatistics) {
    // This slot holds a stroke outside the window; if the count were taken wrongly it could reach
    // the file.
    Slot(0, 9.0f, 300);
    strokeHistory.writeIndex = 4;
    strokeHistory.windowStart = 10;
    EXPECT_EQ(WindowStrokeCount(), 0u);
    Bytes expected = Head(0);
    // With no stroke there is no newest overtravel to stand for the signature, so the single is
    // written as it is for a newest of zero.
    expected.F32(3.25f);
    Tail(expected);
    const auto bytes = Save();
    EXPECT_EQ(bytes, expected.b);
    ASSERT_EQ(Reload(bytes), LoadResult::Loaded);
    // -1 marks the absence of a stroke, for the last overtravel as for the speed statistics.
    EXPECT_EQ(runState.lastOvertravel, -1.0f);
    EXPECT_EQ(runState.signatureOvertravel, 3.25f);
    EXPECT_EQ(runState.lastSpeed, NO_SPEED);
    EXPECT_EQ(openedMeasurement.strokeCount, 0u);
    EXPECT_EQ(openedMeasurement.speedCount, 0u);
    EXPECT_EQ(openedMeasurement.meanSpeed, -1);
    EXPECT_EQ(strokeHistory.writeIndex, 0u);

    // Without the optional single (2032 bytes after the count) it loads too.
    Bytes without = Head(0);
    Tail(without);
    // With a stroke count of 0 the reader tells the two forms apart by what is left after the
    // count: 2032 bytes without the single, 2036 with it.
    ASSERT_EQ(Reload(without.b), LoadResult::Loaded);
    EXPECT_EQ(runState.lastOvertravel, -1.0f);
}

TEST_F(MeasurementIoTest, OneStrokeLeavesTheFirstStrokePending) {
    Slot(0, 11.0f, NO_SPEED);
    strokeHistory.writeIndex = 1;
    const auto bytes = Save();
    runState.firstStrokePending = false;
    ASSERT_EQ(Reload(bytes), LoadResult::Loaded);
    // A single stroke leaves the flag set, whereas the load of three strokes above clears it.
    EXPECT_TRUE(runState.firstStrokePending);
    EXPECT_EQ(openedMeasurement.speedCount, 0u);
    EXPECT_EQ(openedMeasurement.maxSpeed, -1);
    EXPECT_EQ(openedMeasurement.minSpeed, -1);
}

TEST_F(MeasurementIoTest, DateFieldOfTwentyBytesLoadsTheSameText) {
    Bytes b;
    // The count of 20 covers 18 characters, a zero and one stray byte. The text must end at the
    // zero, yet the reader has to move on by 20 bytes or the stroke count would be read from the
    // wrong place.
    b.Text("North").Text("L1").Text("BM1").U32(20);
    const std::string date = "05 Mar 2004, 14:30";
    b.b.insert(b.b.end(), date.begin(), date.end());
    b.Raw({0, 'X'});
    b.U32(1).F32(8.0f).I32(300);
    Tail(b);
    ASSERT_EQ(Reload(b.b), LoadResult::Loaded);
    EXPECT_EQ(openedMeasurement.dateTime, date);
    EXPECT_EQ(runState.lastOvertravel, 8.0f);
}

// Folder names of any length the database allows are written in full and open again.
TEST_F(MeasurementIoTest, LongFolderNamesRoundTrip) {
    // The names are written from the last selection and come back in the opened measurement, so a
    // fixed-size buffer on either side would cut them.
    lastSelection.plant = std::string(200, 'P');
    lastSelection.bodymaker = "BM" + std::string(60, '7');
    ThreeStrokes(1.0f);
    ASSERT_EQ(Reload(Save()), LoadResult::Loaded);
    EXPECT_EQ(openedMeasurement.plant, lastSelection.plant);
    EXPECT_EQ(openedMeasurement.bodymaker, lastSelection.bodymaker);
}

TEST_F(MeasurementIoTest, BackupIsTakenOnlyWhenAskedAndTheFileSettingsReplaceTheLiveOnes) {
    ThreeStrokes(1.0f);
    settings.specTopLimit = 44;
    const auto bytes = Save();
    // The file now holds a top limit of 44 and a graph maximum of 60, the live settings 30 and 99.
    // Each of the two fields therefore shows which side it came from.
    settings = Settings::Defaults();
    settings.graphRangeMax = 99;
    const ChartSettings live = ChartSettingsOf(settings);
    // The flag works once: the load that finds it set copies the live chart settings before
    // replacing them, then clears it.
    backupOnOpen = true;
    ASSERT_EQ(Reload(bytes), LoadResult::Loaded);
    EXPECT_EQ(liveSettingsBackup, live);
    EXPECT_FALSE(backupOnOpen);
    EXPECT_EQ(settings.specTopLimit, 44);
    EXPECT_EQ(settings.graphRangeMax, 60);

    // A nested load keeps the first backup.
    settings.speedMax = 123;
    // The flag is clear by now, so the 123 just set is overwritten by the file and never reaches
    // the backup.
    ASSERT_EQ(Reload(bytes), LoadResult::Loaded);
    EXPECT_EQ(liveSettingsBackup, live);
    RestoreLiveSettings();
    EXPECT_EQ(settings.graphRangeMax, 99);
    EXPECT_EQ(settings.specTopLimit, 30);
}

// ---- Damaged files ----------------------------------------------------------------------------

struct Damage {
    const char* name;
    // Takes the valid file by value, so each damage edits its own copy. A plain function pointer
    // is enough because the lambdas capture nothing.
    std::vector<uint8_t> (*make)(std::vector<uint8_t> valid);
};

// Overwrites four bytes in place, low byte first; the buffer must reach at least to at + 4.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The valid file has N = 3 at offset 48 (after texts of 6, 3, 4 and 19 bytes).
const Damage kDamages[] = {
    {"text count 0", [](auto b) { PutU32(b, 0, 0); return b; }},
    {"text count 4097", [](auto b) { PutU32(b, 0, 4097); return b; }},
    {"text count past the end", [](auto b) { PutU32(b, 10, 0x7fffffff); return b; }},
    {"stroke count 100002", [](auto b) { PutU32(b, 48, 100002); return b; }},
    {"stroke count beyond the bytes", [](auto b) { PutU32(b, 48, 300); return b; }},
    {"stroke count one too many", [](auto b) { PutU32(b, 48, 4); return b; }},
    {"cut inside the last field", [](auto b) { b.pop_back(); return b; }},
    {"cut inside the texts", [](auto b) { b.resize(30); return b; }},
    {"empty", [](auto) { return std::vector<uint8_t>{}; }},
    {"one byte too many", [](auto b) { b.push_back(0); return b; }},
    {"no strokes and 2034 bytes", [](auto b) {
         // Three strokes and the tail make 2056 bytes after the count. Taking 22 away leaves 2034,
         // which lies between the two sizes allowed for no strokes (2032 and 2036) and fits
         // neither.
         PutU32(b, 48, 0);
         b.erase(b.begin() + 52, b.begin() + 52 + 22);  // 2034 after the count
         return b;
     }},
};

TEST_F(MeasurementIoTest, DamagedFilesChangeNothingInMemory) {
    ThreeStrokes(5.0f);
    const auto valid = Save();
    // The undamaged file has to load first, otherwise the refusals below would prove nothing about
    // the damage.
    ASSERT_EQ(Reload(valid), LoadResult::Loaded);
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.name);
        // The live state is given values that differ from those in the file, so that even a
        // partial load would show. The backup flag must survive too, since a refused file must not
        // use it up.
        ResetEngineRecords();
        Slot(0, 77.0f, 333);
        strokeHistory.writeIndex = 1;
        runState.lastOvertravel = 77.0f;
        settings = Settings::Defaults();
        openedMeasurement.plant = "before";
        backupOnOpen = true;
        WriteAll(File("bad.otr"), d.make(valid));
        EXPECT_EQ(LoadMeasurement(File("bad.otr")), LoadResult::Damaged);
        EXPECT_EQ(strokeHistory.overtravel[0], 77.0f);
        EXPECT_EQ(strokeHistory.writeIndex, 1u);
        EXPECT_EQ(runState.lastOvertravel, 77.0f);
        EXPECT_EQ(settings.specTopLimit, 30);
        EXPECT_EQ(openedMeasurement.plant, "before");
        EXPECT_TRUE(backupOnOpen);
    }
}

TEST_F(MeasurementIoTest, MissingFileCannotBeOpenedAndChangesNothing) {
    runState.lastOvertravel = 5.0f;
    // A missing file is told apart from a damaged one by its result.
    EXPECT_EQ(LoadMeasurement(File("none.otr")), LoadResult::CannotOpen);
    EXPECT_EQ(runState.lastOvertravel, 5.0f);
}

// A FIFO named like a measurement, a link to a device, a folder: refused without reading, so
// that opening one neither hangs nor reads without end.
TEST_F(MeasurementIoTest, WhatIsNotARegularFileCannotBeOpened) {
    ASSERT_EQ(::mkfifo(File("fifo.otr").c_str(), 0644), 0);
    // The link is followed to a device that never ends, so the check must look at the target and
    // not at the link itself.
    std::filesystem::create_symlink("/dev/zero", File("zero.otr"));
    std::filesystem::create_directory(File("folder.otr"));
    for (const char* name : {"fifo.otr", "zero.otr", "folder.otr"}) {
        SCOPED_TRACE(name);
        // Runs in a child process so that a load that never ends fails the test and does not stall
        // it. The overtravel is set and compared inside the child, and the verdict comes back as 0
        // or 1.
        const auto code = testsupport::RunInChild([&] {
            runState.lastOvertravel = 5.0f;
            const LoadResult result = LoadMeasurement(File(name));
            return result == LoadResult::CannotOpen && runState.lastOvertravel == 5.0f ? 0 : 1;
        });
        ASSERT_TRUE(code.has_value()) << "the load hung";
        EXPECT_EQ(*code, 0);
    }
}

// ---- Atomic save ------------------------------------------------------------------------------

TEST_F(MeasurementIoTest, SaveReplacesAnOldFileWhole) {
    ThreeStrokes(1.0f);
    // The old file is longer than the new one of 2108 bytes, so writing over it in place would
    // leave old bytes at the end.
    WriteAll(File("m.otr"), std::vector<uint8_t>(5000, 0xEE));
    const auto bytes = Save();
    EXPECT_EQ(bytes.size(), 16u + 32u + 2036u + 24u);
    EXPECT_FALSE(std::filesystem::exists(File("m.otr.new")));
}

// A bodymaker folder made outside the program with a name of 232 bytes gives measurement names
// of 255 bytes, the most a name may have: the save must not need room for a longer one.
TEST_F(MeasurementIoTest, SavesIntoABodymakerFolderOfTheLongestName) {
    // The name adds a space, the date, the time and the extension, 23 bytes, and 232 + 23 is 255.
    const std::string bodymaker(232, 'B');
    std::filesystem::create_directory(dir / bodymaker);
    const std::string name = MeasurementFileName(bodymaker, kMarch5);
    ASSERT_EQ(name.size(), 255u);
    ThreeStrokes(1.0f);
    EXPECT_TRUE(WriteMeasurement((dir / bodymaker / name).string(), kMarch5));
    // The size is the usual one because the bodymaker text in the file comes from the last
    // selection, BM1, and not from the folder it is saved in.
    EXPECT_EQ(std::filesystem::file_size(dir / bodymaker / name), 16u + 32u + 2036u + 24u);
}

TEST_F(MeasurementIoTest, FailedSaveLeavesNoFile) {
    ThreeStrokes(1.0f);
    // The missing folder is not created on the way.
    EXPECT_FALSE(WriteMeasurement(File("gone/m.otr"), kMarch5));
    EXPECT_FALSE(std::filesystem::exists(dir / "gone"));
    // The name is taken by a folder that holds a file: the rename fails.
    std::filesystem::create_directories(dir / "taken.otr");
    WriteAll(dir / "taken.otr" / "x", {1});
    EXPECT_FALSE(WriteMeasurement(File("taken.otr"), kMarch5));
    // Only the folder made above is left, so the failed saves have not left a partly written file
    // under another name either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator()),
              1);
}

// The file name and the date text come from one reading of the clock.
TEST_F(MeasurementIoTest, NameAndDateComeFromOneInstant) {
    SetSaveClock([] { return std::time_t{1078497022}; });  // 5 Mar 2004 14:30:22 UTC
    // The pointer from getenv may become invalid once setenv is called, so the value is copied
    // first. Afterwards the pointer serves only to tell whether the variable was set at all.
    const char* oldTz = ::getenv("TZ");
    const std::string savedTz = oldTz ? oldTz : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // The instant is broken down into local time, so the time zone has to be in place before the
    // clock is read.
    const SaveInstant now = SaveInstantNow();
    // These are EXPECT and not ASSERT, so that the time zone and the clock are put back even when
    // a check fails.
    EXPECT_EQ(MeasurementFileName("BM1", now), "BM1 05 Mar 2004 143022.otr");
    EXPECT_EQ(MeasurementDateText(now), "05 Mar 2004, 14:30");
    if (oldTz) ::setenv("TZ", savedTz.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
    // The fixed clock must not stay in place for later tests in the same process.
    SetSaveClock(nullptr);
}

}  // namespace
}  // namespace dbtest
