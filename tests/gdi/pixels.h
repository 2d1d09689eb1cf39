// Helpers for pixel tests: reading a surface back and describing what differs.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "platform/gdi/gdi.h"
#include "tests/support/color_text.h"

namespace gdi::test {

inline constexpr Color kWhite{255, 255, 255};
inline constexpr Color kBlack{0, 0, 0};
inline constexpr Color kRed{255, 0, 0};
inline constexpr Color kBlue{0, 0, 255};
inline constexpr Color kGreen{0, 255, 0};

using testsupport::Describe;

// Compares every pixel with what `expected` says it should be and reports the first misses.
inline testing::AssertionResult MatchesImage(const Surface& s,
                                             const std::function<Color(int, int)>& expected) {
    int misses = 0;
    std::ostringstream out;
    for (int y = 0; y < s.Height(); ++y) {
        for (int x = 0; x < s.Width(); ++x) {
            const Color want = expected(x, y), got = s.Pixel(x, y);
            if (want == got) continue;
            if (++misses <= 8) {
                out << "\n  (" << x << ',' << y << "): got " << Describe(got) << ", want "
                    << Describe(want);
            }
        }
    }
    if (misses == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << misses << " pixels differ:" << out.str();
}

// One row as text: '#' where the pixel has colour c, '.' elsewhere.
inline std::string RowPattern(const Surface& s, int y, Color c, int x0, int x1) {
    std::string row;
    for (int x = x0; x < x1; ++x) row += s.Pixel(x, y) == c ? '#' : '.';
    return row;
}

inline std::string ColumnPattern(const Surface& s, int x, Color c, int y0, int y1) {
    std::string col;
    for (int y = y0; y < y1; ++y) col += s.Pixel(x, y) == c ? '#' : '.';
    return col;
}

inline int CountColor(const Surface& s, Color c) {
    int n = 0;
    for (int y = 0; y < s.Height(); ++y) {
        for (int x = 0; x < s.Width(); ++x) n += s.Pixel(x, y) == c;
    }
    return n;
}

// The smallest rectangle holding every pixel that is not `background` (empty if none).
inline Rect InkBounds(const Surface& s, Color background) {
    Rect r{s.Width(), s.Height(), 0, 0};
    for (int y = 0; y < s.Height(); ++y) {
        for (int x = 0; x < s.Width(); ++x) {
            if (s.Pixel(x, y) == background) continue;
            r = Rect{std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1),
                     std::max(r.bottom, y + 1)};
        }
    }
    return r.IsEmpty() ? Rect{} : r;
}

}  // namespace gdi::test
