// The log's database: what goes in comes back, numbers are never handed out twice, retention.
#include "eventlog/log_store.h"
#include "eventlog/shifts.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/eventlog/log_fixture.h"

namespace {

using eventlog::EventKind;
using eventlog::StrokeClass;
using namespace logtest;

// Drives the event log through its public calls over a real file: a test appends made-up strokes
// and events, reads them back by period, number or kind, and compares. gtest builds a new fixture
// object for each test, so a test has a scratch folder of its own and shares no log with another.
// Path() gives the same file throughout one test, which is what lets it close the store and open
// it again. Where a test is about reopening, the first store must be gone before the second opens,
// so it lives in an inner block or is reset first.
class StoreTest : public ::testing::Test {
protected:
    std::string Path() const { return (folder_.path() / "overtravel.db").string(); }
    testsupport::ScratchFolder folder_;
};

// The two strokes differ in number, time, speed, class and rest voltage, so a column left at a
// default or swapped with another shows in the comparison.
TEST_F(StoreTest, StrokesAndEventsComeBackAsWritten) {
    auto store = OpenStore(Path());
    ASSERT_TRUE(store);
    // The second stroke takes the edge values: a speed of -1, which must keep its sign, and an
    // overtravel of 0.
    eventlog::Stroke noSpeed = MakeStroke(2, kMorningUs + 200, StrokeClass::ZeroRecord, 1.5f);
    noSpeed.speed = -1;
    noSpeed.overtravel = 0;
    const std::vector<eventlog::Stroke> strokes = {MakeStroke(1, kMorningUs + 100), noSpeed};
    eventlog::Event gap = MakeEvent(kMorningUs + 150, EventKind::SensorGap, "bad");
    gap.value = 3.25;
    gap.stroke = 1;
    const std::vector<eventlog::Event> events = {gap};
    eventlog::StoreError error;
    ASSERT_TRUE(store->Append(strokes, events, &error)) << error.text;

    std::vector<eventlog::Stroke> read;
    // The range takes in the kMorningUs stamps; returning true asks for the next stroke.
    ASSERT_TRUE(store->ForEachStroke(0, INT64_MAX, [&](const eventlog::Stroke& s) {
        read.push_back(s);
        return true;
    }, &error));
    // An ASSERT, because the lines below index both elements.
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].seq, 1);
    EXPECT_EQ(read[0].timeUs, kMorningUs + 100);
    EXPECT_FLOAT_EQ(read[0].overtravel, 15.25f);
    EXPECT_EQ(read[0].speed, 300);
    EXPECT_EQ(read[1].speed, -1);
    EXPECT_EQ(read[1].cls, StrokeClass::ZeroRecord);
    EXPECT_FLOAT_EQ(read[1].restVolts, 1.5f);

    const std::vector<eventlog::Event> back = store->Events({});
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].kind, EventKind::SensorGap);
    EXPECT_EQ(back[0].action, "bad");
    EXPECT_EQ(back[0].stroke, 1);
    // The value is optional, so its presence is asserted before it is dereferenced.
    ASSERT_TRUE(back[0].value);
    EXPECT_DOUBLE_EQ(*back[0].value, 3.25);
    EXPECT_EQ(store->IntegrityCheck(), "ok");
}

TEST_F(StoreTest, StrokeNumbersAreNeverHandedOutTwiceAcrossReopening) {
    // Declared outside the block because the number must outlive the first store, which closes at
    // the brace.
    int64_t first = 0;
    {
        auto store = OpenStore(Path());
        eventlog::StoreError error;
        first = store->ReserveSeq(&error);
        EXPECT_EQ(first, 1);
        // Numbers handed out but lost with an unfinished batch: only 1 and 2 were written.
        ASSERT_TRUE(store->Append(std::vector{MakeStroke(1, 1), MakeStroke(2, 2)}, {}, &error));
    }
    auto store = OpenStore(Path());
    eventlog::StoreError error;
    const int64_t next = store->ReserveSeq(&error);
    // With a reserve of N the first block is 1 to N, so the next number has to be at least 1 + N,
    // although only 1 and 2 were written.
    EXPECT_GE(next, first + eventlog::kSeqReserve) << "past the whole reserved block";
    // Writing keeps the reservation ahead of the numbers in use.
    const int64_t late = next + eventlog::kSeqReserve - 1;
    // The stroke takes the last number of the second block. With a reserve of N, next is at least
    // N + 1 and late at least 2N, and the reservation after reopening must lie beyond that.
    ASSERT_TRUE(store->Append(std::vector{MakeStroke(late, 3)}, {}, &error));
    // Closed first: in the assignment below the new store is opened before the old one is
    // released, so without the reset both would be open at once.
    store.reset();
    store = OpenStore(Path());
    EXPECT_GT(store->ReserveSeq(&error), late);
}

// The plant's publisher reads by number, whatever the times, and keeps its place in the file.
TEST_F(StoreTest, AReaderTakesRecordsAfterItsPositionAndKeepsThePositionAcrossReopening) {
    {
        auto store = OpenStore(Path());
        eventlog::StoreError error;
        // Numbers with gaps, as after a restart; times not in number order.
        ASSERT_TRUE(store->Append(std::vector{MakeStroke(3, 30), MakeStroke(7, 10),
                                              MakeStroke(1'000'001, 20)},
                                  std::vector{MakeEvent(5, EventKind::Board, "missing"),
                                              MakeEvent(1, EventKind::Board, "restored")},
                                  &error));
        // Ids follow the order of appending and not the times: the event stamped 5 gets id 1, the
        // one stamped 1 gets id 2.
        EXPECT_EQ(store->LastEventId(), 2);
        // A reader that has stored no position gets nothing back, which it can tell from a stored
        // 0.
        EXPECT_FALSE(store->Position("mqtt strokes"));

        std::vector<eventlog::Stroke> strokes;
        // Strictly after 3, so stroke 3 itself is left out and the jump from 7 to 1'000'001 does
        // not end the read.
        ASSERT_TRUE(store->StrokesAfter(3, 10, &strokes, &error));
        ASSERT_EQ(strokes.size(), 2u);
        EXPECT_EQ(strokes[0].seq, 7);
        EXPECT_EQ(strokes[1].seq, 1'000'001);
        // Emptied so that the size below counts the rows of the next call alone.
        strokes.clear();
        // The limit of 1 shows the order: by number the first is stroke 3, by time it would be
        // stroke 7, stamped 10 against 30.
        ASSERT_TRUE(store->StrokesAfter(0, 1, &strokes, &error));
        ASSERT_EQ(strokes.size(), 1u) << "at most the limit";
        EXPECT_EQ(strokes[0].seq, 3);

        std::vector<eventlog::Event> events;
        // Event 2 is found after event 1 though its time is the earlier one; a reader going by
        // time would miss it.
        ASSERT_TRUE(store->EventsAfter(1, 10, &events, &error));
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].id, 2);
        EXPECT_EQ(events[0].action, "restored");

        // Both positions go in with one call, and 7 and 1 differ so that a mix-up of the names
        // would show.
        const std::pair<std::string_view, int64_t> positions[] = {{"mqtt strokes", 7},
                                                                  {"mqtt events", 1}};
        ASSERT_TRUE(store->SetPositions(positions, &error)) << error.text;
    }
    auto store = OpenStore(Path(), eventlog::Store::Access::ReadOnly);
    EXPECT_EQ(store->Position("mqtt strokes"), 7);
    EXPECT_EQ(store->Position("mqtt events"), 1);
    EXPECT_FALSE(store->Position("reserved_seq")) << "positions have names of their own";
    eventlog::StoreError error;
    const std::pair<std::string_view, int64_t> positions[] = {{"mqtt strokes", 8}};
    EXPECT_FALSE(store->SetPositions(positions, &error)) << "a read-only connection";
}

// What a reader that counts often keeps up to date is what a count afresh gives: strokes and
// alarms added since, a stroke logged late, a new shift.
TEST_F(StoreTest, RunningCountersAreWhatACountAfreshGivesAsTheLogGrows) {
    auto store = OpenStore(Path());
    const std::vector<int>& shifts = eventlog::kDefaultShiftStarts;
    // Computed from the shift table and not written as a fixed time, because the other stamps in
    // this test are offsets from it.
    const int64_t shift = eventlog::ShiftStartUs(kMorningUs, shifts);
    // Two hours before the shift, so a stroke one hour before it counts since the start but not in
    // the shift.
    const int64_t since = shift - 2 * kHourUs;
    int64_t seq = 0;
    // Numbers rise in the order of writing while t may go back, which is how a late stroke is made
    // here. The events go in with the stroke in one Append.
    const auto add = [&](int64_t t, StrokeClass cls, std::vector<eventlog::Event> events = {}) {
        eventlog::StoreError error;
        ASSERT_TRUE(store->Append(std::vector{MakeStroke(++seq, t, cls)}, events, &error));
    };
    // Kept across the calls below: what it remembers from one Update to the next is what is under
    // test.
    eventlog::RunningCounters running;
    const auto expectSame = [&](int64_t now, const char* when) {
        const eventlog::Counters got = running.Update(*store, now, shifts, since);
        const eventlog::Counters want = eventlog::Count(*store, now, shifts, since);
        EXPECT_EQ(got.shiftStartUs, want.shiftStartUs) << when;
        // Pairs of pointers, so one loop compares the shift, the day and the time since the start
        // without copying the counts.
        for (auto [g, w] : {std::pair{&got.shift, &want.shift}, std::pair{&got.today, &want.today},
                            std::pair{&got.sinceStart, &want.sinceStart}}) {
            EXPECT_EQ(g->strokes, w->strokes) << when;
            for (int k = 0; k < eventlog::kStrokeClasses; ++k) EXPECT_EQ(g->byClass[k], w->byClass[k]) << when;
        }
        for (int a = 0; a < eventlog::kAlarmKinds; ++a) EXPECT_EQ(got.alarms[a], want.alarms[a]) << when;
        // Returned so that callers can also check exact numbers; two counts that agree could both
        // be wrong.
        return got;
    };

    add(shift - kHourUs, StrokeClass::Over,
        {MakeEvent(shift - kHourUs, EventKind::Banner, "shown", "Over Spec")});
    expectSame(shift + kSecondUs, "counted afresh");
    add(shift + 2 * kSecondUs, StrokeClass::InSpec);
    // Of these events the "gone" banner must not count as an alarm, although it names one.
    add(shift + 3 * kSecondUs, StrokeClass::DoubleDome,
        {MakeEvent(shift + 3 * kSecondUs, EventKind::Banner, "shown", "Double Dome"),
         MakeEvent(shift + 3 * kSecondUs, EventKind::Banner, "gone", "Over Spec"),
         MakeEvent(shift + 3 * kSecondUs, EventKind::SensorGap, "bad", "out of 1 to 3 V"),
         MakeEvent(shift + 4 * kSecondUs, EventKind::PressStopped, "stopped")});
    // The shift holds the in-spec stroke and the double dome, 2. Since the start there is also the
    // one from an hour before, 3.
    const eventlog::Counters added = expectSame(shift + 5 * kSecondUs, "what was added");
    EXPECT_EQ(added.shift.strokes, 2);
    EXPECT_EQ(added.sinceStart.strokes, 3);
    EXPECT_EQ(added.alarms[static_cast<int>(eventlog::Alarm::DoubleDome)], 1);
    EXPECT_EQ(added.alarms[static_cast<int>(eventlog::Alarm::OverSpec)], 0) << "shown before the shift";
    // Held in a queue while the disk was full: stamped before the shift, written after.
    add(shift - 5 * kSecondUs, StrokeClass::Under);
    // The late stroke has the highest number, 4, but a stamp before the shift: the count since the
    // start goes from 3 to 4 and the shift stays at 2. A counter that looked only for newer times
    // would miss it.
    expectSame(shift + 6 * kSecondUs, "a stroke logged late");

    // The default shifts are eight hours long, so nine hours on is an hour into the next one; the
    // ASSERT guards that assumption.
    const int64_t next = eventlog::ShiftStartUs(shift + 9 * kHourUs, shifts);
    ASSERT_GT(next, shift);
    add(next + kSecondUs, StrokeClass::Over);
    const eventlog::Counters later = expectSame(next + 2 * kSecondUs, "the next shift");
    // The count starts again: of the five strokes only the one a second into the new shift is in
    // it.
    EXPECT_EQ(later.shift.strokes, 1);
}

TEST_F(StoreTest, EventsComeNewestFirstFilteredByPeriodAndKind) {
    auto store = OpenStore(Path());
    std::vector<eventlog::Event> events;
    for (int i = 0; i < 6; ++i) {
        std::string action = "e";
        action += std::to_string(i);
        events.push_back(MakeEvent(kMorningUs + i * kSecondUs,
                                   i % 2 ? EventKind::Banner : EventKind::Dialog, action));
    }
    eventlog::StoreError error;
    ASSERT_TRUE(store->Append({}, events, &error));

    // Puts a space after each action, the last one too, so the expected texts end in a space.
    const auto actions = [](const std::vector<eventlog::Event>& list) {
        std::string s;
        for (const auto& e : list) s += e.action + " ";
        return s;
    };
    EXPECT_EQ(actions(store->Events({})), "e5 e4 e3 e2 e1 e0 ");
    eventlog::EventFilter f;
    // From second 2 up to but not including second 5: e2, e3 and e4 match, e5 does not.
    f.fromUs = kMorningUs + 2 * kSecondUs;
    f.toUs = kMorningUs + 5 * kSecondUs;
    EXPECT_EQ(actions(store->Events(f)), "e4 e3 e2 ");
    // Clears the period, so the next query is held by kind and limit alone.
    f = {};
    // One bit per kind, at the position of its enum value. The banners are e5, e3 and e1, and the
    // limit keeps the newest two. Applied before the kind, a limit of 2 would take e5 and e4 and
    // leave only e5.
    f.kinds = 1u << static_cast<int>(EventKind::Banner);
    f.limit = 2;
    EXPECT_EQ(actions(store->Events(f)), "e5 e3 ");
}

TEST_F(StoreTest, StrokesAreCountedByClassAndTheRestVoltageAveragedInBuckets) {
    auto store = OpenStore(Path());
    std::vector<eventlog::Stroke> strokes;
    const StrokeClass classes[] = {StrokeClass::InSpec, StrokeClass::InSpec, StrokeClass::Over,
                                   StrokeClass::DoubleDome};
    // One stroke an hour with 1, 2, 3 and 4 V, so that each bucket below has an average of its
    // own.
    for (int i = 0; i < 4; ++i)
        strokes.push_back(MakeStroke(i + 1, kMorningUs + i * kHourUs, classes[i], 1.0f + static_cast<float>(i)));
    eventlog::StoreError error;
    ASSERT_TRUE(store->Append(strokes, {}, &error));

    const eventlog::StrokeCounts all = store->CountStrokes(0, INT64_MAX);
    EXPECT_EQ(all.strokes, 4);
    EXPECT_EQ(all.InSpec(), 2);
    EXPECT_EQ(all.byClass[static_cast<int>(StrokeClass::Over)], 1);
    // The period is half-open.
    EXPECT_EQ(store->CountStrokes(kMorningUs + kHourUs, kMorningUs + 3 * kHourUs).strokes, 2);

    // Four hours in 2 buckets of two hours: (1 + 2) / 2 = 1.5 V and (3 + 4) / 2 = 3.5 V.
    const auto trend = store->RestVoltTrend(kMorningUs, kMorningUs + 4 * kHourUs, 2);
    ASSERT_EQ(trend.size(), 2u);
    EXPECT_DOUBLE_EQ(trend[0].restVolts, 1.5);
    EXPECT_DOUBLE_EQ(trend[1].restVolts, 3.5);
}

TEST_F(StoreTest, PruningDropsWhatIsTooOldThenTheOldestUntilTheDataFit) {
    auto store = OpenStore(Path());
    std::vector<eventlog::Stroke> strokes;
    for (int i = 0; i < 40'000; ++i) strokes.push_back(MakeStroke(i + 1, kMorningUs + i * kSecondUs));
    // One event lies a second before the first stroke, the other on the last one, so pruning by
    // age must separate them.
    const std::vector<eventlog::Event> events = {
        MakeEvent(kMorningUs - kSecondUs, EventKind::Measuring, "started"),
        MakeEvent(kMorningUs + 39'999 * kSecondUs, EventKind::Measuring, "stopped")};
    eventlog::StoreError error;
    ASSERT_TRUE(store->Append(strokes, events, &error));

    // By age: the first 1000 seconds go, and the event before them.
    EXPECT_EQ(store->Prune(kMorningUs + 1000 * kSecondUs, INT64_MAX, &error), 1000);
    // The stroke exactly at the cutoff stays: indices 0 to 999 go and 40'000 - 1000 are left. The
    // number Prune returned is of strokes alone, as the event that went too is not in it.
    EXPECT_EQ(store->CountStrokes(0, INT64_MAX).strokes, 39'000);
    EXPECT_EQ(store->Events({}).size(), 1u);

    // By size: the oldest go until the data fit, the newest stay, and the file shrinks.
    const int64_t before = store->UsedBytes();
    const uintmax_t fileBefore = std::filesystem::file_size(Path());
    const int64_t cap = before / 4;
    // A cutoff of 0 is older than every stamp here, so only the size limit acts; the call by age
    // had INT64_MAX as its size for the opposite reason.
    EXPECT_GT(store->Prune(0, cap, &error), 0) << error.text;
    EXPECT_LE(store->UsedBytes(), cap);
    bool newestKept = false;
    // The range starts at the last stroke's time, so a call at all means it was kept. The
    // assignment sets the flag and its negation returns false, as one stroke is enough.
    store->ForEachStroke(kMorningUs + 39'999 * kSecondUs, INT64_MAX, [&](const eventlog::Stroke&) {
        return !(newestKept = true);
    }, &error);
    EXPECT_TRUE(newestKept);
    EXPECT_EQ(store->IntegrityCheck(), "ok");
    // The data are down to a quarter; asking the file for less than half leaves room for space it
    // holds beyond them.
    EXPECT_LT(std::filesystem::file_size(Path()), fileBefore / 2);
}

TEST_F(StoreTest, AFileThatIsNotADatabaseIsReportedDamaged) {
    // The file is there and not empty, so it cannot pass for a new database, and it lacks the
    // header an SQLite file begins with.
    folder_.Write(Path(), std::string(4096, 'x'));
    eventlog::StoreError error;
    EXPECT_FALSE(eventlog::Store::Open(Path(), eventlog::Store::Access::ReadWrite, &error));
    EXPECT_EQ(error.fault, eventlog::StoreFault::Damaged) << error.text;
}

// Each start opens the log: one that holds its schema already must not wait for the disk to
// commit it again, and what it holds stays.
TEST_F(StoreTest, OpeningALogThatHasItsSchemaWritesNothing) {
    {
        auto store = OpenStore(Path());
        ASSERT_TRUE(store);
        eventlog::StoreError error;
        ASSERT_TRUE(store->Append(std::vector{MakeStroke(1, kMorningUs)}, {}, &error));
    }  // the last connection's close takes the write-ahead log into the file
    const std::string wal = Path() + "-wal";
    // A precondition: with no write-ahead log left over, one found after the next open can only
    // come from that open.
    ASSERT_FALSE(std::filesystem::exists(wal));
    auto store = OpenStore(Path());
    ASSERT_TRUE(store);
    // Opening may create the file, but bytes in it would mean that something was written.
    EXPECT_TRUE(!std::filesystem::exists(wal) || std::filesystem::file_size(wal) == 0);
    EXPECT_EQ(store->CountStrokes(0, INT64_MAX).strokes, 1);
    eventlog::StoreError error;
    // Having found its schema in place, the store must still take new strokes, here one with the
    // same time and another number.
    EXPECT_TRUE(store->Append(std::vector{MakeStroke(2, kMorningUs)}, {}, &error)) << error.text;
}

TEST_F(StoreTest, AReadOnlyConnectionReadsWhileTheWriterWrites) {
    // The writer opens first so that the file and its schema exist when the read-only connection
    // comes.
    auto writer = OpenStore(Path());
    auto reader = OpenStore(Path(), eventlog::Store::Access::ReadOnly);
    ASSERT_TRUE(writer && reader);
    eventlog::StoreError error;
    ASSERT_TRUE(writer->Append(std::vector{MakeStroke(1, kMorningUs)}, {}, &error));
    // The reader was opened before this stroke was written, so it must see commits made since and
    // not the state at its opening.
    EXPECT_EQ(reader->CountStrokes(0, INT64_MAX).strokes, 1);
    EXPECT_FALSE(reader->Append(std::vector{MakeStroke(2, kMorningUs)}, {}, &error));
}

}  // namespace
