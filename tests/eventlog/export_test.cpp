// The log as text: times, CSV and JSON, and overtravel-export --log over a monitor's database.
#include "eventlog/log_export.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include "eventlog/event_log.h"
#include "log_command.h"
#include "platform/os/paths.h"
#include "tests/eventlog/log_fixture.h"

namespace {

using eventlog::EventKind;
using eventlog::StrokeClass;
using namespace logtest;

// In a POSIX TZ string the sign is the reverse of the usual one: CET-1 is UTC plus one hour. tzset
// follows each change so that the C library's local time conversions use it.
class CetZone : public ::testing::Test {
protected:
    CetZone() {
        ::setenv("TZ", "CET-1", 1);  // local time an hour ahead of UTC, no summer time
        ::tzset();
    }
    ~CetZone() override {
        ::unsetenv("TZ");
        ::tzset();
    }
};

using TimeText = CetZone;

// kMorningUs is 06:00 UTC, so 07:00 typed without Z is the same instant. A bare date means local
// midnight, which is 23:00 UTC the day before and so seven hours earlier; with Z it is six. A
// fraction needs seconds before it and has one to six digits, .5 giving 500000 microseconds.
TEST_F(TimeText, TypedTimesAreLocalUnlessMarkedUtc) {
    struct Case {
        const char* text;
        std::optional<int64_t> us;
    } cases[] = {
        {"2026-12-17T06:00:00Z", kMorningUs},
        {"2026-12-17T07:00", kMorningUs},
        {"2026-12-17 07:00:30", kMorningUs + 30 * kSecondUs},
        {"2026-12-17T06:00:00.000125Z", kMorningUs + 125},
        {"2026-12-17T06:00:00.5Z", kMorningUs + 500'000},
        {"2026-12-17T06:00:00.Z", std::nullopt},
        {"2026-12-17T06:00:00.1234567Z", std::nullopt},
        {"2026-12-17T06:00:00.12a4Z", std::nullopt},
        {"2026-12-17T06:00.5Z", std::nullopt},
        {"2026-12-17", kMorningUs - 7 * kHourUs},
        {"2026-12-17Z", kMorningUs - 6 * kHourUs},
        {"2026-02-30", std::nullopt},
        {"2026-13-01", std::nullopt},
        {"2026-12-17T24:00", std::nullopt},
        {"2026-12-17T07", std::nullopt},
        {"2026-12-17T07:00:3", std::nullopt},
        {"17.12.2026", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(eventlog::ParseTimeText(c.text), c.us) << c.text;
    EXPECT_EQ(eventlog::IsoTimeText(kMorningUs + 125), "2026-12-17T06:00:00.000125Z");
    // Times before 1970 must round down to the earlier second: -1 is second -1 plus 999999
    // microseconds. Plain division would give second 0 and a negative fraction.
    EXPECT_EQ(eventlog::IsoTimeText(-1), "1969-12-31T23:59:59.999999Z");
}

// A leading = or - gets an apostrophe so that a spreadsheet takes the cell as text. The apostrophe
// goes inside the quotes, and is added even where no quotes are needed, as for -1.
TEST(CsvText, QuotesWhatNeedsItAndDisarmsFormulas) {
    EXPECT_EQ(eventlog::CsvText("plain"), "plain");
    EXPECT_EQ(eventlog::CsvText("a, b"), "\"a, b\"");
    EXPECT_EQ(eventlog::CsvText("say \"x\""), "\"say \"\"x\"\"\"");
    EXPECT_EQ(eventlog::CsvText("=HYPERLINK(\"x\")"), "\"'=HYPERLINK(\"\"x\"\")\"");
    EXPECT_EQ(eventlog::CsvText("-1"), "'-1");
    EXPECT_EQ(eventlog::CsvText("two\nlines"), "\"two\nlines\"");
}

// Each test gets a database with two strokes an hour apart and one event an hour after the second.
// The store is local to SetUp and closed when it returns, before the command opens the same file.
class LogText : public ::testing::Test {
protected:
    void SetUp() override {
        // The monitor's database where the program's name for it maps.
        path_ = os::MapPath(eventlog::kLogFile);
        std::filesystem::create_directories(std::filesystem::path(path_).parent_path());
        auto store = OpenStore(path_);
        ASSERT_TRUE(store);
        eventlog::Stroke none = MakeStroke(2, kMorningUs + kHourUs, StrokeClass::Over, 2.5f);
        // A speed of -1 means that there is none: the CSV leaves the field empty and the JSON
        // writes null.
        none.speed = -1;
        eventlog::Event e = MakeEvent(kMorningUs + 2 * kHourUs, EventKind::Measurements, "saved",
                                      "C:\\Corvane\\Data Files\\N, 1\\BM1.otr");
        e.stroke = 2;
        eventlog::StoreError error;
        ASSERT_TRUE(store->Append(std::vector{MakeStroke(1, kMorningUs), none}, std::vector{e}, &error));
    }
    // Runs the command; its standard output and error.
    int Export(std::vector<std::string_view> args, std::string* out, std::string* err = nullptr) {
        std::FILE* o = std::tmpfile();
        std::FILE* e = std::tmpfile();
        const int code = RunLogExport(args, o, e);
        // Rewinds, reads to the end and closes, so a stream can be read just once.
        const auto read = [](std::FILE* f) {
            std::string s;
            std::rewind(f);
            for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
            std::fclose(f);
            return s;
        };
        *out = read(o);
        // Read even when the caller wants no error text, since this is also what closes the file.
        const std::string errors = read(e);
        if (err) *err = errors;
        return code;
    }

    testsupport::ScratchRoot root_;
    std::string path_;
};

TEST_F(LogText, StrokesAndEventsAsCsv) {
    std::string out;
    ASSERT_EQ(Export({"--log", "--strokes", "--csv"}, &out), 0);
    EXPECT_EQ(out,
              "seq,time_utc,overtravel_thou,speed_cpm,class,rest_volts\n"
              "1,2026-12-17T06:00:00.000000Z,15.25,300,in spec,2.000\n"
              "2,2026-12-17T07:00:00.000000Z,15.25,,over,2.500\n");
    // The arguments are swapped compared with the call above, as their order must not matter.
    ASSERT_EQ(Export({"--log", "--csv", "--events"}, &out), 0);
    EXPECT_EQ(out,
              "id,time_utc,kind,action,detail,stroke,value\n"
              "1,2026-12-17T08:00:00.000000Z,measurements,saved,"
              "\"C:\\Corvane\\Data Files\\N, 1\\BM1.otr\",2,\n");
}

TEST_F(LogText, JsonWithAPeriod) {
    std::string out;
    // The period leaves out the stroke at 06:00 and keeps the one at 07:00 and the event at 08:00.
    // Without --events or --strokes both lists are written.
    ASSERT_EQ(Export({"--log", "--from", "2026-12-17T06:30:00Z", "--to", "2026-12-17T09:00Z"}, &out), 0);
    EXPECT_EQ(out,
              "{\"from\":\"2026-12-17T06:30:00.000000Z\",\"to\":\"2026-12-17T09:00:00.000000Z\",\n"
              "\"strokes\":[\n"
              "{\"seq\":2,\"time\":\"2026-12-17T07:00:00.000000Z\",\"overtravel\":15.25,"
              "\"speed\":null,\"class\":\"over\",\"restVolts\":2.500}],\n"
              "\"events\":[\n"
              "{\"id\":1,\"time\":\"2026-12-17T08:00:00.000000Z\",\"kind\":\"measurements\","
              "\"action\":\"saved\",\"detail\":\"C:\\\\Corvane\\\\Data Files\\\\N, 1\\\\BM1.otr\","
              "\"stroke\":2,\"value\":null}]}\n");
    // The event at 08:00 is past the end, so the list is empty but still present, and the open
    // start is written as null.
    ASSERT_EQ(Export({"--log", "--events", "--to", "2026-12-17T07:30Z"}, &out), 0);
    EXPECT_EQ(out, "{\"from\":null,\"to\":\"2026-12-17T07:30:00.000000Z\",\n\"events\":[]}\n");
}

TEST_F(LogText, BadArgumentsAndAMissingLogAreSaid) {
    // Bad arguments give exit code 2; the missing log further down gives 1, so a script can tell
    // them apart.
    struct Case {
        std::vector<std::string_view> args;
        int code;
        const char* error;
    } cases[] = {
        {{"--log", "--csv"}, 2, "--csv writes one table: add --events or --strokes"},
        {{"--log", "--events", "--strokes"}, 2, "--events and --strokes go one at a time"},
        {{"--log", "--from", "yesterday"}, 2, "not a time: yesterday"},
        {{"--log", "--from"}, 2, "--from needs a time"},
        {{"--log", "--from", "2026-12-18", "--to", "2026-12-17"}, 2, "--from must come before --to"},
        {{"--log", "extra"}, 2, "unknown argument extra"},
    };
    for (const Case& c : cases) {
        std::string out, err;
        EXPECT_EQ(Export(c.args, &out, &err), c.code) << c.error;
        // Compares the first line alone, which leaves the command free to print more after it.
        EXPECT_EQ(err.substr(0, err.find('\n')), std::string("overtravel-export: ") + c.error);
    }
    // Removed after the argument cases, so that those fail because of their arguments and not for
    // want of a database.
    std::filesystem::remove(path_);
    std::string out, err;
    EXPECT_EQ(Export({"--log"}, &out, &err), 1);
    // The message must name the real path, not the program's own name for the log, so that the
    // user can look there.
    EXPECT_NE(err.find(path_), std::string::npos) << err;
}

}  // namespace
