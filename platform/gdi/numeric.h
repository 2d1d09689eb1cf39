// The one way a real number becomes an integer: truncation toward zero, saturated at the
// integer's range, NaN to 0. A plain cast of NaN, an infinity or an out-of-range value is
// undefined behaviour, so every conversion goes through here.
#pragma once

#include <cstdint>
#include <limits>

namespace gdi {

template <typename Int>
constexpr Int TruncTo(double v) {
    static_assert(std::numeric_limits<Int>::is_integer && std::numeric_limits<Int>::is_signed);
    if (v != v) return 0;  // NaN; std::isnan is not constexpr before C++23
    // Both bounds are powers of two, so they are exact in a double: min is representable, and
    // max + 1 is the first value that no longer fits.
    constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double hiExclusive = -lo;
    if (v <= lo) return std::numeric_limits<Int>::min();
    if (v >= hiExclusive) return std::numeric_limits<Int>::max();
    return static_cast<Int>(v);
}

constexpr int TruncToInt(double v) { return TruncTo<int>(v); }
constexpr int64_t TruncToInt64(double v) { return TruncTo<int64_t>(v); }

}  // namespace gdi
