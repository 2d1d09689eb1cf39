// The arithmetic of the Setup dialog's "+" and "-" buttons. The length rows move one thou a
// press. The strokes and speed rows accelerate: ten "+" presses in a row (eleven "-") multiply
// a step that the three rows share, and the value is rounded to the new step.
#pragma once

#include <cstdint>

struct Accelerator {
    int32_t step = 1;
    int32_t plusCount = 0;   // -1: the next "+" starts again at step 1
    int32_t minusCount = 0;  // -1: the next "-" starts again at step 1
};

// The strokes box shows maxStrokes - 1 within these bounds.
inline constexpr uint32_t STROKES_SHOWN_MIN = 50;
inline constexpr uint32_t STROKES_SHOWN_MAX = 100000;
// The strokes row's step grows no further: beyond it the step would overflow.
inline constexpr int32_t STROKES_STEP_LIMIT = 100000;

uint32_t StrokesPlus(Accelerator& a, uint32_t shown);
uint32_t StrokesMinus(Accelerator& a, uint32_t shown);
int32_t SpeedMaxPlus(Accelerator& a, int32_t speedMax);
// Stops at speedMin + 1.
int32_t SpeedMaxMinus(Accelerator& a, int32_t speedMax, int32_t speedMin);
// Stops at speedMax - 1.
int32_t SpeedMinPlus(Accelerator& a, int32_t speedMin, int32_t speedMax);
int32_t SpeedMinMinus(Accelerator& a, int32_t speedMin);

// How low a length row's "-" may go.
enum class LengthFloor {
    None,
    Zero,        // Spec Low Limit: a result below 0 becomes 0
    DoubleDome,  // 2 or less becomes 1
};
int32_t LengthPlus(int32_t thou);
int32_t LengthMinus(int32_t thou, LengthFloor floor);
