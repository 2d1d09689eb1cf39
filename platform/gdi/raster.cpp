#include "platform/gdi/raster.h"

#include <algorithm>
#include <cassert>

namespace gdi::raster {
namespace {

using i128 = __int128;

int64_t Abs(int64_t v) { return v < 0 ? -v : v; }

// Smallest integer >= a / b for a >= 0, b > 0, limited to the int64 range.
int64_t CeilDiv(i128 a, i128 b) {
    const i128 q = (a + b - 1) / b;
    return q > i128{INT64_MAX} ? INT64_MAX : static_cast<int64_t>(q);
}

// One line in major/minor terms: pixel i (0 <= i < amaj) lies at major m0 + smaj * i and minor
// n0 + smin * k(i), k(i) = floor((2 i amin + amaj) / (2 amaj)), which is Bresenham's choice.
struct Line {
    bool xMajor = true;
    int64_t m0 = 0, n0 = 0;
    int64_t amaj = 0, amin = 0;
    int smaj = 1, smin = 1;

    // The first step whose minor offset k reaches k >= K.
    int64_t FirstStepAtOffset(int64_t K) const {
        if (K <= 0) return 0;
        if (amin == 0) return INT64_MAX;
        return CeilDiv((i128{2} * K - 1) * amaj, i128{2} * amin);
    }
};

Line MakeLine(DevPoint a, DevPoint b) {
    const int64_t dx = b.x - a.x, dy = b.y - a.y;
    Line l;
    l.xMajor = Abs(dx) >= Abs(dy);
    const int64_t dmaj = l.xMajor ? dx : dy, dmin = l.xMajor ? dy : dx;
    l.m0 = l.xMajor ? a.x : a.y;
    l.n0 = l.xMajor ? a.y : a.x;
    l.amaj = Abs(dmaj);
    l.amin = Abs(dmin);
    l.smaj = dmaj < 0 ? -1 : 1;
    l.smin = dmin < 0 ? -1 : 1;
    return l;
}

struct StepRange {
    int64_t first = 0, last = -1;
    bool Empty() const { return first > last; }
};

// The steps whose pen footprint can touch the clip: the major coordinate inside it, the minor
// one inside it widened by the pen.
StepRange VisibleSteps(const Line& l, const Rect& clip, int before, int after) {
    const int64_t majLo = l.xMajor ? clip.left : clip.top;
    const int64_t majHi = int64_t{l.xMajor ? clip.right : clip.bottom} - 1;
    const int64_t minLo = int64_t{l.xMajor ? clip.top : clip.left} - after;
    const int64_t minHi = int64_t{l.xMajor ? clip.bottom : clip.right} - 1 + before;

    StepRange r{0, l.amaj - 1};
    if (l.smaj > 0) {
        r.first = std::max(r.first, majLo - l.m0);
        r.last = std::min(r.last, majHi - l.m0);
    } else {
        r.first = std::max(r.first, l.m0 - majHi);
        r.last = std::min(r.last, l.m0 - majLo);
    }
    const int64_t kLo = std::max<int64_t>(0, l.smin > 0 ? minLo - l.n0 : l.n0 - minHi);
    const int64_t kHi = l.smin > 0 ? minHi - l.n0 : l.n0 - minLo;
    if (kHi < kLo) return StepRange{};
    r.first = std::max(r.first, l.FirstStepAtOffset(kLo));
    if (l.amin > 0) r.last = std::min(r.last, l.FirstStepAtOffset(kHi + 1) - 1);
    return r;
}

// The pen's footprint at one pixel of the line: a run across the minor axis.
void PlotCross(Surface& s, const Rect& clip, bool xMajor, int64_t major, int64_t minorLo,
               int64_t minorHi, uint32_t pixel) {
    const int64_t lo = std::max<int64_t>(minorLo, xMajor ? clip.top : clip.left);
    const int64_t hi = std::min<int64_t>(minorHi, int64_t{xMajor ? clip.bottom : clip.right} - 1);
    if (xMajor) {
        for (int64_t y = lo; y <= hi; ++y) s.Row(static_cast<int>(y))[major] = pixel;
    } else {
        uint32_t* row = s.Row(static_cast<int>(major));
        for (int64_t x = lo; x <= hi; ++x) row[x] = pixel;
    }
}

// The box of the pixels a drawn line set: the steps from the first to the last one the dot
// pattern leaves on, and across them the pen's footprint inside the clip. The minor offset
// only grows along the line, so its extremes lie at those two steps.
Rect Written(const Line& l, const Rect& clip, StepRange steps, int before, int after,
             const LineStyle& style) {
    if (style.dotOn > 0) {
        const int64_t period = int64_t{style.dotOn} + style.dotOff;
        const int64_t pf = steps.first % period, pl = steps.last % period;
        if (pf >= style.dotOn) steps.first += period - pf;
        if (pl >= style.dotOn) steps.last -= pl - style.dotOn + 1;
        if (steps.Empty()) return Rect{};
    }
    const auto offset = [&](int64_t i) {
        return static_cast<int64_t>((i128{2} * i * l.amin + l.amaj) / (i128{2} * l.amaj));
    };
    const int64_t m1 = l.m0 + l.smaj * steps.first, m2 = l.m0 + l.smaj * steps.last;
    const int64_t n1 = l.n0 + l.smin * offset(steps.first);
    const int64_t n2 = l.n0 + l.smin * offset(steps.last);
    const int64_t minorLo = std::max<int64_t>(std::min(n1, n2) - before,
                                              l.xMajor ? clip.top : clip.left);
    const int64_t minorHi = std::min<int64_t>(std::max(n1, n2) + after + 1,
                                              l.xMajor ? clip.bottom : clip.right);
    const int majorLo = static_cast<int>(std::min(m1, m2));
    const int majorHi = static_cast<int>(std::max(m1, m2) + 1);
    const int lo = static_cast<int>(minorLo), hi = static_cast<int>(minorHi);
    return l.xMajor ? Rect{majorLo, lo, majorHi, hi} : Rect{lo, majorLo, hi, majorHi};
}

uint8_t Mix(uint8_t dst, uint8_t src, unsigned a) {
    return static_cast<uint8_t>((dst * (255u - a) + src * a + 127u) / 255u);
}

}  // namespace

Rect Visible(const Surface& s, const Rect& clip) {
    return clip.Intersect(Rect{0, 0, s.Width(), s.Height()});
}

Rect FillRect(Surface& s, const Rect& clipIn, int64_t l, int64_t t, int64_t r, int64_t b,
              Color c) {
    const Rect clip = Visible(s, clipIn);
    const int64_t x0 = std::max<int64_t>(l, clip.left), x1 = std::min<int64_t>(r, clip.right);
    const int64_t y0 = std::max<int64_t>(t, clip.top), y1 = std::min<int64_t>(b, clip.bottom);
    if (x1 <= x0 || y1 <= y0) return Rect{};
    // Inside the clip now, so every bound fits an int.
    const Rect written{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1),
                       static_cast<int>(y1)};
    const uint32_t pixel = Surface::Pack(c);
    for (int y = written.top; y < written.bottom; ++y) {
        std::fill(s.Row(y) + written.left, s.Row(y) + written.right, pixel);
    }
    return written;
}

Rect DrawLine(Surface& s, const Rect& clipIn, DevPoint a, DevPoint b, const LineStyle& style) {
    assert(style.width >= 1 && style.dotOn >= 0 && style.dotOff >= 0);
    const Rect clip = Visible(s, clipIn);
    if (clip.IsEmpty()) return Rect{};
    a = {ClampCoord(a.x), ClampCoord(a.y)};
    b = {ClampCoord(b.x), ClampCoord(b.y)};
    if (a.x == b.x && a.y == b.y) return Rect{};

    const Line l = MakeLine(a, b);
    const int before = style.width / 2, after = (style.width - 1) / 2;
    const StepRange steps = VisibleSteps(l, clip, before, after);
    if (steps.Empty()) return Rect{};

    // The error term walks from the first visible step; only its set-up needs 128 bits.
    const int64_t twoMaj = 2 * l.amaj, twoMin = 2 * l.amin;
    const i128 num = i128{2} * steps.first * l.amin + l.amaj;
    int64_t k = static_cast<int64_t>(num / twoMaj);
    int64_t rem = static_cast<int64_t>(num % twoMaj);
    const int64_t period = style.dotOn > 0 ? int64_t{style.dotOn} + style.dotOff : 0;
    int64_t phase = period > 0 ? steps.first % period : 0;
    const uint32_t pixel = Surface::Pack(style.color);

    for (int64_t i = steps.first; i <= steps.last; ++i) {
        if (period == 0 || phase < style.dotOn) {
            const int64_t minor = l.n0 + l.smin * k;
            PlotCross(s, clip, l.xMajor, l.m0 + l.smaj * i, minor - before, minor + after, pixel);
        }
        rem += twoMin;
        if (rem >= twoMaj) {
            rem -= twoMaj;
            ++k;
        }
        if (period > 0 && ++phase == period) phase = 0;
    }
    return Written(l, clip, steps, before, after, style);
}

Rect BlendMask(Surface& s, const Rect& clipIn, int64_t x, int64_t y, const Mask& m, Color c) {
    const Rect clip = Visible(s, clipIn);
    const int64_t x0 = std::max<int64_t>(x, clip.left);
    const int64_t x1 = std::min<int64_t>(x + m.width, clip.right);
    const int64_t y0 = std::max<int64_t>(y, clip.top);
    const int64_t y1 = std::min<int64_t>(y + m.rows, clip.bottom);
    if (x1 <= x0 || y1 <= y0) return Rect{};
    const uint32_t solid = Surface::Pack(c);
    for (int64_t py = y0; py < y1; ++py) {
        const uint8_t* cov = m.data + (py - y) * m.pitch;
        uint32_t* row = s.Row(static_cast<int>(py));
        for (int64_t px = x0; px < x1; ++px) {
            const unsigned a = cov[px - x];
            if (a == 0) continue;
            if (a == 255) {
                row[px] = solid;
                continue;
            }
            const Color d = Surface::Unpack(row[px]);
            row[px] = Surface::Pack(Color{Mix(d.r, c.r, a), Mix(d.g, c.g, a), Mix(d.b, c.b, a)});
        }
    }
    return Rect{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1),
                static_cast<int>(y1)};
}

}  // namespace gdi::raster
