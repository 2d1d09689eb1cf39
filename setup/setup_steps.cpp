#include "setup/setup_steps.h"

#include <algorithm>
#include <limits>

#include "platform/os/numeric.h"

namespace {

enum class Growth { UpToLimit, OnlyFromOne };

bool Grows(const Accelerator& a, Growth g) {
    return g == Growth::OnlyFromOne ? a.step == 1 : a.step < STROKES_STEP_LIMIT;
}

// Counts a press of one button of a pair: its own count goes on and the other's starts again;
// at the press `growsAt` in a row the step is multiplied by 10. True when this press did that.
bool CountPress(Accelerator& a, Growth g, int32_t Accelerator::*own, int32_t Accelerator::*other,
                int growsAt) {
    if (a.*own == -1) {
        a.*own = 0;
        a.step = 1;
    }
    a.*other = -1;
    ++(a.*own);
    if (a.*own == growsAt && Grows(a, g)) {
        a.*own = 0;
        a.step *= 10;
        return true;
    }
    return false;
}

// "+" grows the step at the tenth press in a row, "-" at the eleventh.
bool CountPlus(Accelerator& a, Growth g) {
    return CountPress(a, g, &Accelerator::plusCount, &Accelerator::minusCount, 10);
}

bool CountMinus(Accelerator& a, Growth g) {
    return CountPress(a, g, &Accelerator::minusCount, &Accelerator::plusCount, 11);
}


}  // namespace

// The strokes row counts in 64 bits: the box may hold any unsigned value from a settings file.
uint32_t StrokesPlus(Accelerator& a, uint32_t shown) {
    const bool grew = CountPlus(a, Growth::UpToLimit);
    const uint64_t step = static_cast<uint64_t>(a.step);
    uint64_t v = shown;
    if (grew) v = v / step * step;
    return static_cast<uint32_t>(std::min<uint64_t>(v + step, STROKES_SHOWN_MAX));
}

uint32_t StrokesMinus(Accelerator& a, uint32_t shown) {
    const bool grew = CountMinus(a, Growth::UpToLimit);
    const uint64_t step = static_cast<uint64_t>(a.step);
    uint64_t v = shown;
    if (grew) v = (v + step / 2) / step * step;
    // Rounding raised the value by less than a step, so the difference fits again.
    return v < step + STROKES_SHOWN_MIN ? STROKES_SHOWN_MIN : static_cast<uint32_t>(v - step);
}

// The speed rows round toward zero, in signed arithmetic.
int32_t SpeedMaxPlus(Accelerator& a, int32_t speedMax) {
    int64_t v = speedMax;
    if (CountPlus(a, Growth::OnlyFromOne)) v = v / a.step * a.step;
    return num::SaturateToInt32(v + a.step);
}

int32_t SpeedMaxMinus(Accelerator& a, int32_t speedMax, int32_t speedMin) {
    int64_t v = speedMax;
    if (CountMinus(a, Growth::OnlyFromOne)) v = (v + a.step / 2) / a.step * a.step;
    v -= a.step;
    if (v <= speedMin) v = int64_t{speedMin} + 1;
    return num::SaturateToInt32(v);
}

int32_t SpeedMinPlus(Accelerator& a, int32_t speedMin, int32_t speedMax) {
    int64_t v = speedMin;
    if (CountPlus(a, Growth::OnlyFromOne)) v = v / a.step * a.step;
    v += a.step;
    if (v >= speedMax) v = int64_t{speedMax} - 1;
    return num::SaturateToInt32(v);
}

int32_t SpeedMinMinus(Accelerator& a, int32_t speedMin) {
    int64_t v = speedMin;
    if (CountMinus(a, Growth::OnlyFromOne)) v = (v + a.step / 2) / a.step * a.step;
    return num::SaturateToInt32(v - a.step);
}

int32_t LengthPlus(int32_t thou) { return num::SaturateToInt32(int64_t{thou} + 1); }

int32_t LengthMinus(int32_t thou, LengthFloor floor) {
    switch (floor) {
        case LengthFloor::None: return num::SaturateToInt32(int64_t{thou} - 1);
        case LengthFloor::Zero: return thou <= 0 ? 0 : thou - 1;
        case LengthFloor::DoubleDome: return thou <= 2 ? 1 : thou - 1;
    }
    return thou;
}
