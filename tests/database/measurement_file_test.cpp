// The file's pure parts: texts, statistics, the review's stroke axis, names and dates.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "database/display_text.h"
#include "database/measurement_file.h"
#include "database_fixture.h"

namespace dbtest {
namespace {

// One stroke is set aside, the rest is rounded up to the step and the one is added back. For 202
// strokes, 201 rounds up to 250 with a step of 50, giving 251. The step grows with the count, from
// 10 (52 gives 61) to 10000 (50002 gives 60001), and the size is never below 51.
TEST(ReviewWindowSize, RoundsUpToTheStepOfItsRangePlusOne) {
    const struct {
        uint64_t n;
        int32_t size;
    } kCases[] = {{0, 51},     {1, 51},     {51, 51},     {52, 61},       {61, 61},
                  {62, 71},    {201, 201},  {202, 251},   {501, 501},     {502, 601},
                  {1002, 1501}, {5002, 6001}, {10002, 15001}, {50002, 60001}, {100001, 100001}};
    for (const auto& c : kCases) EXPECT_EQ(ReviewWindowSize(c.n), c.size) << c.n;
}

TEST(MeasurementName, UsesTheEnglishMonthAndOneInstant) {
    // The fields all differ, so two swapped ones would show. The seconds go into the file name but
    // not into the date text.
    const SaveInstant when{2004, 3, 5, 14, 30, 22};
    EXPECT_EQ(MeasurementFileName("BM1", when), "BM1 05 Mar 2004 143022.otr");
    EXPECT_EQ(MeasurementDateText(when), "05 Mar 2004, 14:30");
    EXPECT_EQ(MeasurementDateText({1999, 12, 31, 0, 5, 9}), "31 Dec 1999, 00:05");
    EXPECT_EQ(DateTextFromFileName(MeasurementFileName("BM1", when)), "05 Mar 2004, 14:30");
}

TEST(MeasurementName, OnlyTheFixedTailBecomesADateText) {
    EXPECT_EQ(DateTextFromFileName("x 01 Jan 2020 235959.OTR"), "01 Jan 2020, 23:59");
    // The tail may be the whole name, with no bodymaker before it.
    EXPECT_EQ(DateTextFromFileName("01 Jan 2020 235959.otr"), "01 Jan 2020, 23:59");
    // Most of these miss the tail by one detail: a one-digit day, an unknown month, a letter in
    // the time, another extension or a hyphen for a space.
    for (const char* name : {"test.otr", ".otr", "", "1 Jan 2020 235959.otr",
                             "BM1 05 Xyz 2004 143022.otr",
                             "BM1 05 Mar 2004 14302a.otr", "BM1 05 Mar 2004 143022.txt",
                             "BM1 05-Mar 2004 143022.otr"})
        EXPECT_EQ(DateTextFromFileName(name), std::nullopt) << name;
}

TEST(MeasurementStatistics, MinimumAndMaximumStartFromTheFirstValue) {
    // All values are negative, so a maximum that started from 0 would come out as 0 and not -1.
    const float ot[] = {-3.0f, -1.0f, -2.0f};
    // The missing speed is skipped. The other two add up to 4000000001, above the 32-bit limit of
    // 2147483647, and the mean of 2000000000.5 is cut to 2000000000.
    const int32_t sp[] = {NO_SPEED, 2000000000, 2000000001};
    const MeasurementStatistics s = ComputeStatistics(ot, sp);
    EXPECT_EQ(s.maxOvertravel, -1.0f);
    EXPECT_EQ(s.minOvertravel, -3.0f);
    EXPECT_EQ(s.meanOvertravel, -2.0f);
    EXPECT_EQ(s.speedCount, 2u);
    // A 32-bit sum would overflow here.
    EXPECT_EQ(s.meanSpeed, 2000000000);
    EXPECT_EQ(s.maxSpeed, 2000000001);
    EXPECT_EQ(s.minSpeed, 2000000000);

    const int32_t big[] = {5000, 1200};
    // Either list may be empty without affecting the statistics of the other.
    const MeasurementStatistics t = ComputeStatistics({}, big);
    EXPECT_EQ(t.maxSpeed, 5000);
    EXPECT_EQ(t.minSpeed, 1200);  // not capped at a starting value of 1000
}

// A text count up to the limit is read even without a zero byte; it then takes all n bytes.
TEST(MeasurementDecode, TextsRunToTheirFirstZeroOrTakeTheWholeCount) {
    Bytes b;
    // 4096 is the largest count accepted, and this text has no zero byte at all.
    b.U32(4096);
    b.b.insert(b.b.end(), 4096, 'a');
    // The second text ends at its zero after "L", but the reader must still step over all five
    // bytes to find the next count. The final zero is the stroke count.
    b.U32(5).Raw({'L', 0, 'z', 'z', 'z'}).Text("BM").Text("d").U32(0);
    for (size_t i = 0; i < MEASUREMENT_TAIL_SIZE; ++i) b.b.push_back(0);
    const auto m = DecodeMeasurement(b.b);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->plant, std::string(4096, 'a'));
    EXPECT_EQ(m->line, "L");
    // The file ends right after the fixed tail, so there was no room for the optional single.
    EXPECT_FALSE(m->signatureOvertravel);
}

TEST(MeasurementEncode, RoundTripsEveryField) {
    // Given whole at construction: g++ 12 warns falsely (-Wrestrict) on assigning the texts.
    MeasurementFile m{"P\xE9", "L",   "B",      "01 Jan 2020, 00:00", {1.5f, 0.0f},
                      2.5f,     {300, NO_SPEED}, {},  -5,                    65535,
                      {1, 2, 3, 4, 5, 6}};
    // The first and last of the 1001 samples are set; 65535 would come back changed if samples
    // were treated as signed.
    m.signature[0] = 1;
    m.signature[1000] = 65535;
    const auto bytes = EncodeMeasurement(m);
    const auto back = DecodeMeasurement(bytes);
    ASSERT_TRUE(back);
    // Encoding again compares everything that is written, but a field dropped by the encoder would
    // still match here. The checks against the original fields catch that.
    EXPECT_EQ(EncodeMeasurement(*back), bytes);
    EXPECT_EQ(back->plant, m.plant);
    EXPECT_EQ(back->signatureOvertravel, 2.5f);
    EXPECT_EQ(back->chart, m.chart);
    EXPECT_EQ(back->signature[1000], 65535);
}

TEST(DisplayText, ShowsValidUtf8AsItIsAndOtherBytesAsWindows1252) {
    // The shown text is UTF-8 in each case: the single byte F6 stands for U+00F6 and so becomes C3
    // B6. Where a sequence is refused as UTF-8, each of its bytes is converted on its own, so C0
    // AF gives two characters.
    const struct {
        const char* bytes;
        const char* shown;
    } kCases[] = {
        {"North", "North"},
        {"K\xC3\xB6ln", "K\xC3\xB6ln"},              // UTF-8 stays
        {"K\xF6ln", "K\xC3\xB6ln"},                  // 1252 ö
        {"\x80 \x9F", "\xE2\x82\xAC \xC5\xB8"},      // euro sign, Y with diaeresis
        {"\x81", "\xEF\xBF\xBD"},                    // unassigned in 1252
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},            // overlong UTF-8 is not UTF-8
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},  // nor is a surrogate
    };
    for (const auto& c : kCases) EXPECT_EQ(DisplayText(c.bytes), c.shown) << c.bytes;
}

}  // namespace
}  // namespace dbtest
