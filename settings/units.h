// Lengths as the Setup and calibration dialogs show and read them. The record keeps whole thou;
// these dialogs count exactly 40 thou to the millimetre.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class LengthUnit { Thou, Mm, Inch };

// Any code other than thou or millimetres counts as inches, as every picture shows it.
LengthUnit LengthUnitOf(int32_t unitsCode);

// Whole thou times the unit's factor, in single precision: mm x 0.025, inch x 0.001.
float ThouToShown(int32_t thou, LengthUnit unit);
// "%.0f" for thou, "%.3f" for millimetres and inches.
std::string FormatLength(int32_t thou, LengthUnit unit);

// Typed lengths are held within this range, whatever was typed.
inline constexpr int32_t TYPED_LENGTH_LIMIT = 1000000;

// A typed length in thou. Thou: an integer read from the start of the text (blanks and a sign
// first, reading stops at the first other character, no digits gives 0). Millimetres and
// inches: a decimal number read the same way, times 40 or 1000 in double precision, truncated
// toward zero; a non-finite result gives 0. The result is held within +-TYPED_LENGTH_LIMIT.
int32_t ParseLength(std::string_view text, LengthUnit unit);
