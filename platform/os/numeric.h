// The one way a number becomes a narrower integer. From a real number: truncation toward zero,
// saturated at the integer's range, NaN to 0 (a plain cast of NaN, an infinity or an
// out-of-range value is undefined behaviour). From a wider integer: saturated at the range.
#pragma once

#include <charconv>
#include <cstdint>
#include <limits>
#include <string_view>

namespace num {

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

// A text that is one number and nothing else, as a typed value or a file's field must be.
template <typename T>
bool Parse(std::string_view text, T* value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, *value);
    return !text.empty() && ec == std::errc() && ptr == end;
}

constexpr int32_t SaturateToInt32(int64_t v) {
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}

}  // namespace num
