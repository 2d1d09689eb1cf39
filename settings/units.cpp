/*
 * Converts lengths between the record's whole thou and the text that dialogs show and read. A
 * units code first becomes a LengthUnit, which then picks the factor and the number of decimals.
 * Typed text goes the other way, through an integer or a decimal path, and both end in the same
 * clamp.
 */
#include "settings/units.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "settings/settings.h"

namespace {

int32_t HoldTyped(int64_t thou) {
    return static_cast<int32_t>(std::clamp<int64_t>(thou, -TYPED_LENGTH_LIMIT, TYPED_LENGTH_LIMIT));
}

// What atoi reads, without its undefined overflow: strtoll saturates at its range and gives 0
// without digits.
int64_t LeadingInteger(const std::string& s) { return std::strtoll(s.c_str(), nullptr, 10); }

}  // namespace

LengthUnit LengthUnitOf(int32_t unitsCode) {
    if (unitsCode == UNITS_THOU) return LengthUnit::Thou;
    if (unitsCode == UNITS_MM) return LengthUnit::Mm;
    return LengthUnit::Inch;
}

float ThouToShown(int32_t thou, LengthUnit unit) {
    const float t = static_cast<float>(thou);
    switch (unit) {
        case LengthUnit::Thou: return t;
        case LengthUnit::Mm: return t * 0.025f;
        case LengthUnit::Inch: return t * 0.001f;
    }
    return t;
}

std::string FormatLength(int32_t thou, LengthUnit unit) {
    char text[64];
    std::snprintf(text, sizeof text, unit == LengthUnit::Thou ? "%.0f" : "%.3f",
                  static_cast<double>(ThouToShown(thou, unit)));
    return text;
}

int32_t ParseLength(std::string_view text, LengthUnit unit) {
    const std::string s(text);
    // Reading stops at a decimal point, so "12.7" gives 12.
    if (unit == LengthUnit::Thou) return HoldTyped(LeadingInteger(s));
    const double value = std::strtod(s.c_str(), nullptr);
    const double thou = value * (unit == LengthUnit::Mm ? 40.0 : 1000.0);
    if (!std::isfinite(thou)) return 0;
    // Within the int64 range the truncation is exact; beyond it the hold clamps anyway.
    const double held = std::clamp(thou, -2.0 * TYPED_LENGTH_LIMIT, 2.0 * TYPED_LENGTH_LIMIT);
    // The clamp to twice the limit comes before the cast because converting a double outside the
    // int64 range is undefined. "0.29" typed in millimetres gives 11.6 and is held as 11.
    return HoldTyped(static_cast<int64_t>(held));
}
