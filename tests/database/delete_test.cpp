// Delete Data: the newest stroke or all of them, the chart window that follows, and the dialog.
#include <gtest/gtest.h>

#include <vector>

#include "acquisition/engine.h"
#include "acquisition/run_loop.h"
#include "acquisition/run_state.h"
#include "acquisition/screen_log.h"
#include "acquisition/stroke_analyzer.h"
#include "app/process_records.h"
#include "database/delete_measurements.h"
#include "database/measurement_io.h"
#include "database/records.h"
#include "display/charts.h"
#include "display/palette.h"
#include "layout/screen_layout.h"
#include "platform/ui/app.h"
#include "platform/ui/test_driver.h"
#include "resources/resources.h"
#include "settings/settings.h"
#include "tests/support/scratch_root.h"

namespace {

using ui::test::Script;

// The tests work on the global stroke ring, run state and settings, which outlive a test. SetUp
// therefore resets them each time, after the members below have been built. Tests then record
// strokes, delete some and compare the globals with what a save would hold.
class DeleteData : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterResources();
        ResetProcessRecords();
        settings = Settings::Defaults();
        ComputeScreenLayout(1024, 768);
    }
    // Strokes of 1, 2, 3 ... thou at 300 cpm.
    static void Record(int n) {
        // Without a wrap, slot k holds k + 1, so the newest value equals the write index. The
        // expected numbers in the tests rest on this.
        for (int i = 0; i < n; ++i) RecordStroke(static_cast<float>(i + 1), 300);
    }
    // Goes through the capture used for saving, so it shows the strokes of the chart window,
    // oldest first, and not the whole ring. The instant can stay zero because only the overtravels
    // are compared.
    static std::vector<float> Saved() {
        return CaptureMeasurement(SaveInstant{}).overtravel;
    }

    // Members are built in this order and destroyed in reverse, so the scratch root outlives the
    // session and the app.
    testsupport::ScratchRoot root_;
    ui::test::Session session_{{1024, 768}};
    CWinApp app_{"delete-test"};
};

TEST_F(DeleteData, TheLastOfFiveLeavesFourAndTheFourthAsTheNewest) {
    Record(5);
    // Both values are set to something other than what is expected afterwards, so the checks see
    // the deletion change them.
    alarmState.sensorGapState = 0;
    runState.speedChartGap = 1;
    DeleteLastStroke();
    EXPECT_EQ(strokeHistory.writeIndex, 4u);
    EXPECT_EQ(runState.lastOvertravel, 4.0f);
    EXPECT_EQ(runState.previousOvertravel, 4.0f);
    EXPECT_EQ(runState.resetPending, 2);
    EXPECT_TRUE(runState.redrawPending);
    EXPECT_EQ(runState.speedChartGap, 0) << "a pending join would overwrite a measured speed";
    EXPECT_EQ(alarmState.sensorGapState, -1) << "not judged, as at start-up";
    EXPECT_EQ(Saved(), (std::vector<float>{1, 2, 3, 4}));
}

TEST_F(DeleteData, TheOnlyStrokeEmptiesTheHistory) {
    Record(1);
    DeleteLastStroke();
    EXPECT_EQ(strokeHistory.writeIndex, 0u);
    EXPECT_EQ(runState.lastOvertravel, -1.0f);
    EXPECT_TRUE(runState.firstStrokePending);
    EXPECT_EQ(strokeHistory.windowStart, 0u);
    EXPECT_EQ(strokeHistory.windowSize, INITIAL_WINDOW_SIZE);
}

TEST_F(DeleteData, AWrappedHistoryStepsBackOverSlotZero) {
    // The wrapped ring is set up by hand instead of recorded. With the write index at 0 the newest
    // stroke sits in the last slot; deleting it makes that slot the next to write, and the slot
    // before it, holding 42.5, the newest.
    strokeHistory.wrapped = true;
    strokeHistory.writeIndex = 0;
    strokeHistory.windowSize = static_cast<int32_t>(HISTORY_CAPACITY);
    strokeHistory.overtravel[HISTORY_CAPACITY - 2] = 42.5f;
    DeleteLastStroke();
    EXPECT_EQ(strokeHistory.writeIndex, HISTORY_CAPACITY - 1);
    EXPECT_EQ(runState.lastOvertravel, 42.5f);
    EXPECT_TRUE(strokeHistory.wrapped);
}

TEST_F(DeleteData, AllLeavesTheMonitorAsAtStartUp) {
    Record(70);
    DeleteAllStrokes();
    EXPECT_EQ(strokeHistory.writeIndex, 0u);
    EXPECT_FALSE(strokeHistory.wrapped);
    EXPECT_EQ(strokeHistory.windowStart, 0u);
    EXPECT_EQ(strokeHistory.windowSize, INITIAL_WINDOW_SIZE);
    EXPECT_TRUE(runState.firstStrokePending);
    EXPECT_EQ(alarmState.sensorGapState, -1);
    EXPECT_TRUE(Saved().empty());
    // One more stroke shows that recording starts again at slot 0 after the ring was emptied.
    RecordStroke(9.0f, NO_SPEED);
    EXPECT_EQ(strokeHistory.writeIndex, 1u);
    EXPECT_EQ(strokeHistory.overtravel[0], 9.0f);
}

// The window of 51 moves on by 20 strokes each time it fills: after 100 strokes it starts at
// slot 60. Deleting down to slot 60 brings it back over the 50 strokes before (to slot 10),
// so the charts and a save keep showing the newest strokes, never a negative count.
TEST_F(DeleteData, DeletingOneByOnePastTheWindowsStartKeepsTheNewestStrokesInIt) {
    settings.maxStrokes = 50;
    Record(100);
    ASSERT_EQ(strokeHistory.windowStart, 60u) << "the window has moved on";
    gdi::Surface screen(1024, 768);
    gdi::DC dc(screen);
    // Sixty deletions take the write index from 100 to 40, so it passes below the old window start
    // of 60 on the way. The charts are drawn after each one, as a wrong window could do harm at
    // any step.
    for (int i = 0; i < 60; ++i) {
        DeleteLastStroke();
        const uint32_t start = strokeHistory.windowStart;
        ASSERT_LE(start, strokeHistory.writeIndex) << "after " << i + 1;
        chartFullRedraw = true;
        UpdateAxisState();
        DrawChartAxes(dc);
        PlotTrends(dc);
        UpdatePlotState();
        ASSERT_LE(strokeHistory.windowCount, strokeHistory.windowSize);
    }
    EXPECT_EQ(strokeHistory.writeIndex, 40u);
    EXPECT_EQ(strokeHistory.windowStart, 10u);
    std::vector<float> expected;
    // Slots 10 to 39 hold the values 11 to 40, which makes the 30 strokes counted below.
    for (int i = 11; i <= 40; ++i) expected.push_back(static_cast<float>(i));
    EXPECT_EQ(Saved(), expected);
    EXPECT_EQ(strokeHistory.windowCount, 30);
}

TEST_F(DeleteData, TheDialogsButtons) {
    struct Case {
        const char* what;
        int strokes;
        std::function<void(Script&)> press;
        uint32_t left;
        bool candidateCleared;
    };
    // Enter is expected to empty the history, so deleting all is the dialog's default action.
    // Cancel still clears the candidate, while OK with nothing recorded leaves it.
    const Case cases[] = {
        {"delete the last", 5, [](Script& s) { s.Click(IDC_DELETE_LAST); }, 4, true},
        {"Enter deletes all", 5, [](Script& s) { s.PressKey(VK_RETURN); }, 0, true},
        {"Cancel", 5, [](Script& s) { s.Click(IDCANCEL); }, 5, true},
        {"OK with nothing recorded", 0, [](Script& s) { s.Click(IDOK); }, 0, false},
    };
    for (const Case& c : cases) {
        // All cases run in one test body, so the records left by the case before must be cleared
        // here.
        ResetEngineRecords();
        Record(c.strokes);
        strokeAnalyzer.haveCandidate = true;
        runState.signatureAvailable = true;
        // The script gets its press before the call, because the results are checked as soon as
        // DeleteMeasurements returns.
        Script s;
        c.press(s);
        DeleteMeasurements(nullptr);
        EXPECT_EQ(strokeHistory.writeIndex, c.left) << c.what;
        EXPECT_EQ(!strokeAnalyzer.haveCandidate, c.candidateCleared) << c.what;
        // The signature stays available only where no stroke went: 5 to 4 clears it, while 5 to 5
        // and 0 to 0 keep it.
        EXPECT_EQ(runState.signatureAvailable, c.left == static_cast<uint32_t>(c.strokes))
            << c.what;
    }
}

}  // namespace
