// The +/- arithmetic at its limits, where the dialog cannot easily reach. The ordinary
// sequences are driven through the dialog in setup_dialog_test.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "setup/setup_steps.h"

namespace {

TEST(SetupSteps, StrokesStepStopsGrowingAtItsLimit) {
    Accelerator a;
    uint32_t shown = 0;
    for (int press = 0; press < 200; ++press) shown = StrokesPlus(a, shown);
    EXPECT_EQ(a.step, STROKES_STEP_LIMIT);
    EXPECT_EQ(shown, STROKES_SHOWN_MAX);
    // And down again: the step stays at its limit, the value stops at 50.
    for (int press = 0; press < 200; ++press) shown = StrokesMinus(a, shown);
    EXPECT_LE(a.step, STROKES_STEP_LIMIT);
    EXPECT_EQ(shown, STROKES_SHOWN_MIN);
}

TEST(SetupSteps, StrokesFromAnUnsetFileDoNotWrap) {
    // maxStrokes 0 in a file shows as the largest unsigned value.
    Accelerator a;
    const uint32_t top = std::numeric_limits<uint32_t>::max();
    EXPECT_EQ(StrokesPlus(a, top), STROKES_SHOWN_MAX);
    Accelerator b;
    EXPECT_EQ(StrokesMinus(b, top), top - 1);
    b.minusCount = 10;
    b.step = 1;
    // The eleventh press rounds 4294967295 up past the 32-bit range, then takes the step off.
    EXPECT_EQ(StrokesMinus(b, top), 4294967290u);
}

TEST(SetupSteps, SpeedArithmeticSaturates) {
    const int32_t max = std::numeric_limits<int32_t>::max();
    const int32_t min = std::numeric_limits<int32_t>::min();
    Accelerator a;
    EXPECT_EQ(SpeedMaxPlus(a, max), max);
    EXPECT_EQ(SpeedMinMinus(a, min), min);
    EXPECT_EQ(SpeedMaxMinus(a, 100, max), max);  // min + 1 would overflow
    EXPECT_EQ(SpeedMinPlus(a, 100, min), min);   // max - 1 would overflow
    EXPECT_EQ(LengthPlus(max), max);
    EXPECT_EQ(LengthMinus(min, LengthFloor::None), min);
}

}  // namespace
