// overtravel-export: JSON and CSV of measurement and settings files, and its errors.
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <limits>

#include "database/measurement_file.h"
#include "database_fixture.h"
#include "export.h"
#include "tests/support/child_process.h"

namespace dbtest {
namespace {

// The newest overtravel is zero, so the encoded file carries the optional single with the
// signature overtravel. The last speed is missing, so the count of speeds (2) differs from the
// count of strokes (3).
MeasurementFile ThreeStrokes() {
    MeasurementFile m;
    m.plant = "K\xF6ln";  // Windows-1252
    m.line = "Line \"A\"";
    m.bodymaker = "BM1";
    m.dateTime = "05 Mar 2004, 14:30";
    m.overtravel = {12.0f, 0.1f, 0.0f};
    m.signatureOvertravel = 3.25f;
    m.speed = {300, 301, NO_SPEED};
    m.signature[0] = 7;
    m.lastBaseline = 21000;
    m.lastPeak = 40000;
    // In order: graph range maximum and minimum, speed maximum and minimum, top and low
    // specification limits. The JSON test below ties each number to its key.
    m.chart = {60, -2, 360, 240, 30, 5};
    return m;
}

struct Output {
    int code;
    std::string out, err;
};

class ExportTest : public DatabaseTest {
protected:
    // Runs the exporter inside the test process with memory streams in place of standard output
    // and standard error, so that both can be compared as strings.
    Output Run(std::vector<std::string_view> args) {
        char *o = nullptr, *e = nullptr;
        size_t on = 0, en = 0;
        std::FILE* out = ::open_memstream(&o, &on);
        std::FILE* err = ::open_memstream(&e, &en);
        const int code = RunExport(args, out, err);
        // The buffers and sizes of open_memstream are only settled by a flush or close, so both
        // streams are closed before the strings are built. The buffers then belong to the caller
        // and must be freed.
        std::fclose(out);
        std::fclose(err);
        Output result{code, std::string(o, on), std::string(e, en)};
        std::free(o);
        std::free(e);
        return result;
    }
};

// The statistics at the end of the JSON are computed from the strokes: (12 + 0.1 + 0) / 3 is
// 4.0333333, and the mean speed is (300 + 301) / 2, cut to 300, with the missing speed left out of
// both sum and count.
TEST_F(ExportTest, MeasurementAsJson) {
    WriteAll(File("m.otr"), EncodeMeasurement(ThreeStrokes()));
    const Output r = Run({File("m.otr")});
    ASSERT_EQ(r.code, 0) << r.err;
    // The fixture sets only the first sample, so the rest of the array is expected as zeros.
    std::string signature = "[7";
    for (int i = 1; i < SIGNATURE_LENGTH; ++i) signature += ",0";
    signature += "]";
    const std::string expected =
        "{\n"
        "  \"kind\": \"measurement\",\n"
        "  \"plant\": \"K\xC3\xB6ln\",\n"
        "  \"line\": \"Line \\\"A\\\"\",\n"
        "  \"bodymaker\": \"BM1\",\n"
        "  \"dateTime\": \"05 Mar 2004, 14:30\",\n"
        "  \"strokeCount\": 3,\n"
        "  \"overtravel\": [12,0.1,0],\n"
        "  \"signatureOvertravel\": 3.25,\n"
        "  \"speed\": [300,301,-1],\n"
        "  \"signature\": " + signature + ",\n"
        "  \"lastBaseline\": 21000,\n"
        "  \"lastPeak\": 40000,\n"
        "  \"graphRangeMax\": 60,\n"
        "  \"graphRangeMin\": -2,\n"
        "  \"speedMax\": 360,\n"
        "  \"speedMin\": 240,\n"
        "  \"specTopLimit\": 30,\n"
        "  \"specLowLimit\": 5,\n"
        "  \"maxOvertravel\": 12,\n"
        "  \"minOvertravel\": 0,\n"
        "  \"meanOvertravel\": 4.0333333,\n"
        "  \"speedCount\": 2,\n"
        "  \"maxSpeed\": 301,\n"
        "  \"minSpeed\": 300,\n"
        "  \"meanSpeed\": 300\n"
        "}\n";
    EXPECT_EQ(r.out, expected);
}

TEST_F(ExportTest, WithoutItsOptionalSingleTheSignatureOvertravelIsNull) {
    MeasurementFile m = ThreeStrokes();
    // NaN is not zero, so the encoder leaves out the optional single even though the fixture gives
    // a signature overtravel. JSON has no NaN either, so the stroke itself also prints as null.
    m.overtravel.back() = std::numeric_limits<float>::quiet_NaN();
    WriteAll(File("m.otr"), EncodeMeasurement(m));
    const Output r = Run({File("m.otr")});
    ASSERT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("\"overtravel\": [12,0.1,null],"), std::string::npos);
    EXPECT_NE(r.out.find("\"signatureOvertravel\": null,"), std::string::npos);
}

TEST_F(ExportTest, StrokesAsCsv) {
    WriteAll(File("m.otr"), EncodeMeasurement(ThreeStrokes()));
    const Output r = Run({"--csv", File("m.otr")});
    ASSERT_EQ(r.code, 0);
    // Strokes are numbered from 1, and a missing speed is printed as -1, not left blank.
    EXPECT_EQ(r.out, "stroke,overtravel,speed\n1,12,300\n2,0.1,301\n3,0,-1\n");
}

TEST_F(ExportTest, SettingsFileAsJson) {
    Settings s = Settings::Defaults();
    // Differs from the default of -2, so the printed value must have come from the file.
    s.graphRangeMin = -20;
    const auto bytes = EncodeSettings(s);
    WriteAll(File("setup.stp"), {bytes.begin(), bytes.end()});
    const Output r = Run({File("setup.stp")});
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.out,
              "{\n  \"kind\": \"settings\",\n  \"units\": 0,\n  \"graphRangeMin\": -20,\n"
              "  \"graphRangeMax\": 60,\n  \"specTopLimit\": 30,\n  \"specLowLimit\": 5,\n"
              "  \"sensitivity\": 2.6,\n  \"doubleDomeSensitivity\": 2,\n"
              "  \"maxStrokes\": 500,\n  \"protectionEnabled\": 0,\n  \"speedMax\": 360,\n"
              "  \"speedMin\": 240,\n  \"showZeroOvertravel\": 1\n}\n");
    // The 33-byte layout gives the defaults of the fields it lacks.
    WriteAll(File("old.stp"), {bytes.begin(), bytes.begin() + 33});
    EXPECT_NE(Run({File("old.stp")}).out.find("\"speedMax\": 360"), std::string::npos);
}

// A settings file is told by its name or its layout and read as the monitor reads setup.stp;
// what the monitor would take from the defaults is printed and said.
TEST_F(ExportTest, SettingsFilesAreReadAsTheMonitorReadsThem) {
    Settings s = Settings::Defaults();
    // Differs from the default of 30, so the output tells a file that was read from one replaced
    // by the defaults.
    s.specTopLimit = 44;
    const auto full = EncodeSettings(s);
    std::vector<uint8_t> fifty(full.begin(), full.end());
    fifty.resize(50, 0xAB);
    // Changed only after the good bytes were encoded, so the damaged sensitivity is in the last
    // encoding alone.
    s.sensitivity = std::numeric_limits<float>::quiet_NaN();
    const auto nan = EncodeSettings(s);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int code;
        const char* printed;  // in the JSON; nothing printed when empty
        const char* said;     // on standard error; nothing said when empty
    };
    // A name ending in .stp, in either case, is enough to be read as settings, whatever the
    // length. Under another name the size must fit a settings layout: settings.bin passes with the
    // encoder's own bytes but fails with 50. Falling back to the defaults still exits with 0 and
    // is reported on standard error.
    const Case cases[] = {
        {"setup.stp", fifty, 0, "\"specTopLimit\": 44", ""},
        {"SETUP.STP", {full.begin(), full.begin() + 33}, 0, "\"specTopLimit\": 44", ""},
        {"setup.stp", std::vector<uint8_t>(20, 0x55), 0, "\"specTopLimit\": 30",
         "20 bytes, shorter than a settings file (33): printed the defaults"},
        {"empty.stp", {}, 0, "\"speedMax\": 360", "0 bytes"},
        {"nan.stp", {nan.begin(), nan.end()}, 0, "\"sensitivity\": 2.6,",
         "damaged sensitivity: printed the default 2.6"},
        {"settings.bin", {full.begin(), full.end()}, 0, "\"specTopLimit\": 44", ""},
        {"settings.bin", fifty, 1, "", "neither a measurement nor a settings file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.bytes.size()) + " bytes");
        // Several cases share a name; WriteAll truncates, so no bytes of the earlier case remain.
        WriteAll(File(c.name), c.bytes);
        const Output r = Run({File(c.name)});
        EXPECT_EQ(r.code, c.code) << r.err;
        if (*c.printed) {
            EXPECT_TRUE(r.out.starts_with("{\n  \"kind\": \"settings\",")) << r.out;
            EXPECT_NE(r.out.find(c.printed), std::string::npos) << r.out;
        } else {
            EXPECT_EQ(r.out, "");
        }
        if (*c.said) EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        else EXPECT_EQ(r.err, "");
    }
    // A settings file has no strokes to print.
    const Output csv = Run({"--csv", File("setup.stp")});
    // Exit code 2 stands for a wrong command line, as with no arguments or an unknown option; 1
    // stands for a file that cannot be exported.
    EXPECT_EQ(csv.code, 2);
    EXPECT_EQ(csv.out, "");
}

// A FIFO named like a settings file or a measurement is refused, not waited on.
TEST_F(ExportTest, AFifoIsRefusedWithoutWaitingForAWriter) {
    // The three names cover a settings file, a measurement and a file whose kind the name does not
    // tell.
    for (const char* name : {"setup.stp", "m.otr", "other"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(::mkfifo(File(name).c_str(), 0644), 0);
        // Opening a FIFO for reading blocks until a writer comes, so the export runs in a child
        // process that can be given up. The child reports its verdict as 0 or 1, and no value at
        // all means it did not finish.
        const auto code = testsupport::RunInChild([&] {
            const Output r = Run({File(name)});
            const bool said = r.err.find("not a regular file") != std::string::npos;
            return r.code == 1 && r.out.empty() && said ? 0 : 1;
        });
        ASSERT_TRUE(code.has_value()) << "the export hung on the FIFO";
        EXPECT_EQ(*code, 0);
    }
}

TEST_F(ExportTest, FloatsReadBackToTheSameSingle) {
    // Among the values are 2^24, the smallest subnormal and the largest finite single, where too
    // few digits or a wrong rounding would show.
    for (float v : {0.1f, 1.0f / 3.0f, 16777216.0f, 1e-45f, 3.4028235e38f, -0.0f, 2.6f}) {
        const std::string text = FloatText(v, true);
        const float back = std::strtof(text.c_str(), nullptr);
        // Compares bits, since == would take -0.0 and 0.0 as equal.
        EXPECT_EQ(std::memcmp(&back, &v, 4), 0) << text;
    }
    EXPECT_EQ(FloatText(std::numeric_limits<float>::infinity(), true), "null");
}

TEST_F(ExportTest, DamagedOrMissingFilesGiveOneLineAndExitCodeOne) {
    auto bytes = EncodeMeasurement(ThreeStrokes());
    // Without its last byte the file ends inside its final field.
    bytes.pop_back();
    WriteAll(File("cut.otr"), bytes);
    WriteAll(File("odd.bin"), std::vector<uint8_t>(50, 0));
    for (const char* name : {"cut.otr", "odd.bin", "missing.otr", "missing.stp"}) {
        const Output r = Run({File(name)});
        EXPECT_EQ(r.code, 1) << name;
        EXPECT_EQ(r.out, "");
        // Must come before the newline check: for an empty string find gives npos and size() - 1
        // wraps to the same value, so that check would pass.
        ASSERT_FALSE(r.err.empty());
        // The first newline is also the last character, so the message is exactly one line.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
    EXPECT_EQ(Run({}).code, 2);
    EXPECT_EQ(Run({"--bogus", File("cut.otr")}).code, 2);
}

// The installed command: its exit code and that it writes nothing to standard output.
TEST_F(ExportTest, CommandExitsWithOneOnADamagedFile) {
    // Four zero bytes form a text count of 0, which is not allowed because a count includes the
    // closing zero.
    WriteAll(File("bad.otr"), {0, 0, 0, 0});
    const std::string command = std::string("\"") + OVERTRAVEL_EXPORT + "\" \"" +
                                File("bad.otr") + "\" > \"" + File("out.txt") + "\" 2>&1";
    const int status = std::system(command.c_str());
    // The exit status has a meaning only if the shell ended normally, so this is asserted first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const auto out = ReadAll(File("out.txt"));
    // Both streams of the command go into this file, so equality with the message alone also shows
    // that nothing was printed to standard output.
    EXPECT_EQ(std::string(out.begin(), out.end()),
              "overtravel-export: " + File("bad.otr") + ": damaged measurement file\n");
}

}  // namespace
}  // namespace dbtest
