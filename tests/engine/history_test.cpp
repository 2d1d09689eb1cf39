/*
 * Feeds strokes into the engine and checks the bookkeeping that follows: the history ring, the
 * chart window over it, speeds written back to an earlier stroke, and the stroke counter with the
 * alarm holds tied to it. The tests work on the global records strokeHistory, runState and
 * alarmState, which the EngineTest fixture resets before a test. Strokes passes a measured speed,
 * while a direct RecordStroke call can pass NO_SPEED, which sets up the write-back cases.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine_fixture.h"
#include "tests/support/param_name.h"

namespace {

using HistoryTest = EngineTest;

struct WindowCase {
    int32_t maxStrokes;
    std::vector<int32_t> sizes;
    int32_t step;  // 0: the window does not fill within the strokes recorded
};

class ChartWindowTest : public EngineTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(ChartWindowTest, GrowsThenScrollsByMaxStrokes) {
    const WindowCase& c = GetParam();
    settings.maxStrokes = c.maxStrokes;
    std::vector<int32_t> sizes{strokeHistory.windowSize};
    for (int i = 0; i < 3000; ++i) {
        Strokes(1, 10);
        if (strokeHistory.windowSize != sizes.back()) sizes.push_back(strokeHistory.windowSize);
    }
    if (c.step == 0) {
        // With a maximum of 200000 the window is still growing after 3000 strokes, so only the
        // first two sizes are compared.
        EXPECT_EQ(std::vector<int32_t>(sizes.begin(), sizes.begin() + 2), c.sizes);
        return;
    }
    EXPECT_EQ(sizes, c.sizes);
    // Once full, the window moves on by maxStrokes x 0.4 each time it fills.
    const uint32_t start = strokeHistory.windowStart;
    EXPECT_EQ(start % c.step, 0u);
    // Fills the window to its last place, which must not move it yet; the one stroke after that
    // moves the start by the step, 200 for a maximum of 500. A window already full needs 0 strokes
    // here.
    const int32_t toFill = strokeHistory.windowSize - strokeHistory.windowCount;
    Strokes(toFill, 10);
    EXPECT_EQ(strokeHistory.windowStart, start);
    Strokes(1, 10);
    EXPECT_EQ(strokeHistory.windowStart, start + c.step);
}

INSTANTIATE_TEST_SUITE_P(MaxStrokes, ChartWindowTest,
                         ::testing::Values(WindowCase{500, {51, 101, 201, 500}, 200},
                                           WindowCase{100, {51, 100}, 40},
                                           WindowCase{51, {51}, 20},
                                           WindowCase{0, {51}, 20},  // a typed 0 counts as 51
                                           WindowCase{200000, {51, 101}, 0}),
                         [](const auto& row) { return testsupport::Name(row.param.maxStrokes); });

TEST_F(HistoryTest, FirstStrokeTakesTheSecondOnesSpeed) {
    runState.lastOvertravel = 10;
    RecordStroke(10, NO_SPEED);
    EXPECT_EQ(strokeHistory.speed[0], NO_SPEED);
    EXPECT_TRUE(runState.firstStrokePending);
    // The second stroke brings the first measured speed, which is also written back to slot 0 in
    // place of NO_SPEED; the pending flag must last until then.
    RecordStroke(11, 312);
    EXPECT_EQ(strokeHistory.speed[0], 312);
    EXPECT_EQ(strokeHistory.speed[1], 312);
    EXPECT_FALSE(runState.firstStrokePending);
    EXPECT_EQ(log.Count(ScreenEvent::Kind::ClearCharts), 1u);
}

TEST_F(HistoryTest, WrapsAfterTheLastSlot) {
    settings.maxStrokes = 100001;
    Strokes(HISTORY_CAPACITY, 10);
    EXPECT_TRUE(strokeHistory.wrapped);
    EXPECT_EQ(strokeHistory.writeIndex, 0u);
    Strokes(1, 12);
    EXPECT_FLOAT_EQ(strokeHistory.overtravel[0], 12);
    EXPECT_FLOAT_EQ(strokeHistory.overtravel[100000], 10);
    EXPECT_EQ(strokeHistory.writeIndex, 1u);
}

// A stopped period: the first stroke after it is drawn while the no-stroke state is still set.
void StrokeAfterAStop() {
    runState.noStrokeState = true;
    runState.lastOvertravel = 10;
    RecordStroke(10, NO_SPEED);
}

TEST_F(HistoryTest, SpeedLineJoinsAfterAStopButNeverOverwritesAMeasuredSpeed) {
    Strokes(5, 10);
    StrokeAfterAStop();
    EXPECT_EQ(runState.speedChartGap, 1);
    // Slots 0 to 4 hold the first five strokes and slot 5 the one after the stop, so 290 must land
    // there.
    Strokes(1, 10, 290);
    EXPECT_EQ(strokeHistory.speed[5], 290) << "the stroke after the stop takes the new speed";
    EXPECT_EQ(runState.speedChartGap, 0);
}

TEST_F(HistoryTest, SpeedLineJoinIsDroppedWhenTheWindowChangesOnItsTurn) {
    Strokes(50, 10, 300);
    StrokeAfterAStop();  // the 51st fills the window
    ASSERT_EQ(strokeHistory.windowCount, strokeHistory.windowSize);
    Strokes(1, 10, 290);  // the window grows on this turn
    EXPECT_EQ(runState.speedChartGap, 0);
    // Slot 50 is the stroke after the stop and slot 51 the 290. A join still pending here would
    // write 280 over slot 51, so it has to lapse with the window change, and slot 50 keeps
    // NO_SPEED.
    Strokes(1, 10, 280);
    EXPECT_EQ(strokeHistory.speed[51], 290) << "a measured speed was overwritten";
    EXPECT_EQ(strokeHistory.speed[50], NO_SPEED);
}

// The counter counts to 30001 and then starts again at 0, taking the holds with it.
struct CounterCase {
    // Wrapping takes 30001 off a hold: 30010 - 30001 = 9. Left at 30010, it would lie a whole
    // count ahead of the restarted counter.
    int32_t before, after, holdAfter;  // the hold was 30010
};

class StrokeCounterTest : public EngineTest, public ::testing::WithParamInterface<CounterCase> {};

TEST_P(StrokeCounterTest, WrapsWithTheHolds) {
    runState.strokeCounter = GetParam().before;
    alarmState.overSpecHoldUntil = 30010;
    alarmState.underSpecHoldUntil = 30010;
    alarmState.doubleDomeHoldUntil = 30010;
    Strokes(1, 10);
    EXPECT_EQ(runState.strokeCounter, GetParam().after);
    EXPECT_EQ(alarmState.overSpecHoldUntil, GetParam().holdAfter);
    EXPECT_EQ(alarmState.underSpecHoldUntil, GetParam().holdAfter);
    EXPECT_EQ(alarmState.doubleDomeHoldUntil, GetParam().holdAfter);
}

INSTANTIATE_TEST_SUITE_P(Edge, StrokeCounterTest,
                         ::testing::Values(CounterCase{30000, 30001, 30010},
                                           CounterCase{30001, 0, 9}),
                         [](const auto& row) { return testsupport::Name(row.param.before); });

TEST_F(HistoryTest, ResetEmptiesTheHistoryAndDropsAPendingJoin) {
    Strokes(60, 40);
    // Set by hand as a join still waiting; carried over the reset, it would tie the first new
    // stroke to one no longer in the history.
    runState.speedChartGap = 1;
    ResetStrokeHistory();
    EXPECT_EQ(strokeHistory.writeIndex, 0u);
    EXPECT_EQ(strokeHistory.windowSize, 51);
    EXPECT_EQ(runState.lastOvertravel, -1);
    EXPECT_TRUE(runState.firstStrokePending);
    EXPECT_FALSE(alarmState.overSpecShown);
    EXPECT_EQ(runState.resetPending, 1);
    EXPECT_EQ(runState.speedChartGap, 0);
    EXPECT_EQ(panelState.sensorBarLevel, 0);
}

}  // namespace
