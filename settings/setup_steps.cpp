#include "settings/setup_steps.h"

#include <algorithm>
#include <limits>

#include "platform/os/numeric.h"

namespace {

enum class Growth { UpToLimit, OnlyFromOne };

bool Grows(const Accelerator& a, Growth g) {
    return g == Growth::OnlyFromOne ? a.step == 1 : a.step < STROKES_STEP_LIMIT;
}

// Counts a "+" press; true when this press multiplied the step.
bool CountPlus(Accelerator& a, Growth g) {
    if (a.plusCount == -1) {
        a.plusCount = 0;
        a.step = 1;
    }
    a.minusCount = -1;
    ++a.plusCount;
    if (a.plusCount == 10 && Grows(a, g)) {
        a.plusCount = 0;
        a.step *= 10;
        return true;
    }
    return false;
}

// The "-" presses mirror the "+" ones, but the step grows at the eleventh press in a row.
bool CountMinus(Accelerator& a, Growth g) {
    if (a.minusCount == -1) {
        a.minusCount = 0;
        a.step = 1;
    }
    a.plusCount = -1;
    ++a.minusCount;
    if (a.minusCount == 11 && Grows(a, g)) {
        a.minusCount = 0;
        a.step *= 10;
        return true;
    }
    return false;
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
