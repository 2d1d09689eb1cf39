// What the engine's real paths put into the event log: a run of the demo on the simulated
// board in virtual time, a stall, a missing board, and the counters across a shift and a
// restart.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "acquisition/engine.h"
#include "acquisition/machine_state.h"
#include "acquisition/run_loop.h"
#include "acquisition/run_state.h"
#include "acquisition/screen_log.h"
#include "app/process_records.h"
#include "eventlog/event_log.h"
#include "eventlog/log_store.h"
#include "eventlog/shifts.h"
#include "layout/screen_layout.h"
#include "platform/daq/device.h"
#include "platform/daq/simulator.h"
#include "platform/os/clock.h"
#include "platform/ui/app.h"
#include "platform/ui/test_driver.h"
#include "settings/settings.h"
#include "tests/support/scratch_root.h"

namespace {

using eventlog::EventKind;
using eventlog::StrokeClass;

// Runs the real measuring loop on a simulated board in virtual time and reads the event log back
// from its file. A test installs a board with Simulate, schedules any faults, blocks in RunUntil,
// then reads through Committed. The time zone is fixed to UTC because the shift test relies on the
// 14:00 shift starting at a known wall instant.
class LoggedEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        daq::ResetBoardZero();
        ResetProcessRecords();
        settings = Settings::Defaults();
        settings.protectionEnabled = 1;
        settings.showZeroOvertravel = 1;
        ComputeScreenLayout(1024, 768);
        StartUpRecords();
        SetScreen(&screen_);
        FirstPaint();
        eventlog::Open(Path(), {});
    }
    // The log is closed before the screen and board that fed it go, and before root_, which holds
    // its directory, is destroyed.
    void TearDown() override {
        eventlog::Close();
        SetScreen(nullptr);
        daq::ResetBoardZero();
        ::unsetenv("TZ");
        ::tzset();
    }

    std::string Path() const { return (root_.path() / "overtravel.db").string(); }

    void Simulate(const char* scenario, uint64_t seed) {
        std::string error;
        auto sim = daq::Simulator::Create({scenario, seed, 2.6}, &error);
        ASSERT_TRUE(sim) << error;
        daq::BoardZero().Reset(std::move(sim));
    }
    // ms is an instant on the virtual clock, not a duration. The stop has to be scheduled first,
    // because RunAcquisition returns only when the run has ended.
    RunEnd RunUntil(int64_t ms) {
        ui::test::At(ms, [] { runState.stopRequested = true; });
        return RunAcquisition(nullptr, loop_);
    }

    // Everything committed, read back.
    std::unique_ptr<eventlog::Store> Committed() {
        // Flushing first puts strokes and events still waiting to be written into the file; the
        // second, read-only store then sees what was committed, while the log itself stays open.
        EXPECT_TRUE(eventlog::Flush());
        eventlog::StoreError error;
        auto store = eventlog::Store::Open(Path(), eventlog::Store::Access::ReadOnly, &error);
        EXPECT_TRUE(store) << error.text;
        return store;
    }
    static std::vector<eventlog::Stroke> Strokes(eventlog::Store& store) {
        std::vector<eventlog::Stroke> strokes;
        eventlog::StoreError error;
        store.ForEachStroke(INT64_MIN, INT64_MAX, [&](const eventlog::Stroke& s) {
            strokes.push_back(s);
            return true;
        }, &error);
        return strokes;
    }
    // "kind action [detail]" of every event, counted.
    static std::map<std::string, int> Seen(eventlog::Store& store) {
        // An event counts under two keys, so a lookup can include the detail or leave it out: a
        // raised banner is both "banner shown" and "banner shown Over Spec".
        std::map<std::string, int> seen;
        for (const eventlog::Event& e : store.Events({})) {
            const std::string head = std::string(eventlog::KindName(e.kind)) + " " + e.action;
            ++seen[head];
            ++seen[head + " " + e.detail];
        }
        return seen;
    }

    testsupport::ScratchRoot root_;
    ui::test::Session session_;
    CWinApp app_{"logged-events-test"};
    ScreenLog screen_;
    RunLoopState loop_;
};

TEST_F(LoggedEventsTest, TheDemoLogsEveryStrokeEveryClassAndTheAlarmsWithTheirStrokes) {
    Simulate("demo", 3);
    ASSERT_EQ(RunUntil(200'000), RunEnd::Stopped);
    auto store = Committed();
    ASSERT_TRUE(store);

    const std::vector<eventlog::Stroke> strokes = Strokes(*store);
    // The engine's own count must match the rows, so a stroke lost on the way to the file shows
    // here; the loop below finds gaps in the numbering.
    ASSERT_EQ(static_cast<int64_t>(strokes.size()), machineStatus.strokes);
    std::map<StrokeClass, int> classes;
    // Maps a stroke's number to its class, so that the banner events further down can be checked
    // against the stroke they name.
    std::map<int64_t, StrokeClass> byStroke;
    for (size_t i = 0; i < strokes.size(); ++i) {
        if (i > 0) {
            EXPECT_EQ(strokes[i].seq, strokes[i - 1].seq + 1);
            EXPECT_GE(strokes[i].timeUs, strokes[i - 1].timeUs);
        }
        ++classes[strokes[i].cls];
        byStroke[strokes[i].seq] = strokes[i].cls;
    }
    for (StrokeClass c : {StrokeClass::InSpec, StrokeClass::Over, StrokeClass::Under,
                          StrokeClass::DoubleDome, StrokeClass::ZeroRecord})
        EXPECT_GT(classes[c], 0) << eventlog::ClassName(c);
    // Both times are cut to whole hours, so the short wait before the first stroke does not
    // matter.
    EXPECT_EQ(strokes.front().timeUs / 1'000'000 / 3600, ui::test::kSessionWallStartUs / 1'000'000 / 3600)
        << "stamped with the run's wall time";

    const std::map<std::string, int> seen = Seen(*store);
    for (const char* expected :
         {"measuring started", "banner shown In Spec", "banner shown Over Spec",
          "banner gone Over Spec", "banner shown Under Spec", "banner gone Under Spec",
          "banner shown Double Dome", "banner gone Double Dome", "sensor gap bad",
          "sensor gap good", "alarm output low", "alarm output high", "protection armed",
          "protection disarmed", "press stopped", "press running again",
          "measuring not measuring measuring was stopped"})
        EXPECT_GT(seen.count(expected), 0u) << expected;

    // A banner raised names the stroke that raised it, judged the same way.
    for (const eventlog::Event& e : store->Events({})) {
        if (e.kind == EventKind::SensorGap) {
            ASSERT_TRUE(e.value) << "the gap's voltage";
            // The limits themselves count as good: 1.0 V and 3.0 V must not be logged as bad,
            // while 3.1 V must.
            EXPECT_EQ(e.action == "bad", *e.value < 1.0 || *e.value > 3.0) << *e.value;
        }
        if (e.kind != EventKind::Banner || e.action != "shown") continue;
        // Checked before the lookup, because operator[] would insert a missing number with a
        // default class.
        ASSERT_EQ(byStroke.count(e.stroke), 1u) << e.detail << " names no logged stroke";
        const StrokeClass c = byStroke[e.stroke];
        // A stroke has one class but can raise more than one banner, so a DoubleDome stroke may
        // also be the one behind an Over Spec banner.
        if (e.detail == "Over Spec") {
            EXPECT_TRUE(c == StrokeClass::Over || c == StrokeClass::DoubleDome);
        } else if (e.detail == "Under Spec") {
            EXPECT_TRUE(c == StrokeClass::Under || c == StrokeClass::ZeroRecord);
        } else if (e.detail == "Double Dome") {
            EXPECT_EQ(c, StrokeClass::DoubleDome);
        }
    }
}

TEST_F(LoggedEventsTest, AStallAndAMissingBoardAreLoggedWithTheirRecovery) {
    Simulate("steady", 1);
    // The faults are set on the virtual clock before the run starts. Four seconds between them let
    // the loop restart the stalled board before the cable is pulled.
    ui::test::At(5'000, [] { daq::BoardZero().Inject(daq::Fault::Stalled); });
    ui::test::At(9'000, [] { daq::BoardZero().Inject(daq::Fault::Unplugged); });
    // "Hardware not detected": the cable goes back in, Reset, then OK in "Please wait...".
    ui::test::Script().Wait(9'500).Do([] { daq::BoardZero().PlugIn(); }).Click(IDOK).Wait(100).Click(IDOK);
    ASSERT_EQ(RunUntil(14'000), RunEnd::Stopped);
    auto store = Committed();
    const std::map<std::string, int> seen = Seen(*store);
    // The last key has no detail, so the end of measuring is found whatever reason was logged with
    // it.
    for (const char* expected : {"board stalled", "board restarted", "board missing",
                                 "board restored", "measuring not measuring"})
        EXPECT_GT(seen.count(expected), 0u) << expected;
}

TEST_F(LoggedEventsTest, TheCountersGoByTheShiftAndARestartResetsNothing) {
    // 13:59 UTC: the 14:00 shift starts a minute into the run.
    const int64_t start = ui::test::kSessionWallStartUs + (7 * 60 + 59) * 60'000'000LL;
    os::Clock::SetVirtualWallStartUs(start);
    Simulate("steady", 1);  // 300 cpm
    ASSERT_EQ(RunUntil(120'000), RunEnd::Stopped);
    auto store = Committed();
    // The run covers 13:59 to 14:01, so the shift holds its second minute only, about 300 of some
    // 600 strokes, while today holds both.
    const eventlog::Counters first =
        eventlog::Count(*store, os::Clock::WallUs(), eventlog::kDefaultShiftStarts, start);
    EXPECT_EQ(first.shiftStartUs, start + 60'000'000);
    const auto strokes = Strokes(*store);
    const auto since = [&strokes](int64_t us) {
        return std::count_if(strokes.begin(), strokes.end(),
                             [us](const eventlog::Stroke& s) { return s.timeUs >= us; });
    };
    EXPECT_EQ(first.today.strokes, static_cast<int64_t>(strokes.size()));
    EXPECT_EQ(first.shift.strokes, since(first.shiftStartUs));
    EXPECT_NEAR(static_cast<double>(first.shift.strokes), 300.0, 2.0) << "a minute at 300 cpm";
    EXPECT_LT(first.shift.strokes, first.today.strokes) << "the first minute was the last shift's";
    EXPECT_EQ(first.shift.InSpec(), first.shift.strokes);

    // The monitor starts again: the log and the numbering go on.
    const int64_t lastSeq = eventlog::LastStrokeSeq();
    eventlog::Close();
    eventlog::Open(Path(), {});
    const int64_t restartUs = os::Clock::WallUs();
    // A fresh loop state stands for the new process, while the virtual clock runs on; the stop is
    // therefore set 60 s from now, at about 180 s, since 60 s has already passed.
    loop_ = RunLoopState{};
    ASSERT_EQ(RunUntil(os::Clock::NowMs() + 60'000), RunEnd::Stopped);
    store = Committed();
    // Counted from restartUs, sinceStart covers the third minute alone; the shift still goes back
    // to 14:00 and spans both runs, so its total is the earlier count plus the new strokes.
    const eventlog::Counters second =
        eventlog::Count(*store, os::Clock::WallUs(), eventlog::kDefaultShiftStarts, restartUs);
    EXPECT_EQ(second.shiftStartUs, first.shiftStartUs);
    EXPECT_NEAR(static_cast<double>(second.sinceStart.strokes), 300.0, 5.0);
    EXPECT_EQ(second.shift.strokes, first.shift.strokes + second.sinceStart.strokes)
        << "the restart kept the shift's strokes";
    EXPECT_GT(Strokes(*store).back().seq, lastSeq);
}

}  // namespace
