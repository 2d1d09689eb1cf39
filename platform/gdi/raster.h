// Device-space primitives on a surface, clipped to a rectangle: spans, lines, coverage masks.
// Internal to the gdi library; the DC maps logical coordinates and calls these.
//
// Each primitive returns the rectangle it wrote (empty when nothing), for the dirty region.
//
// Coordinates are 64-bit and limited to +-kMaxCoord, which keeps every product of the line
// set-up inside 128 bits and the per-pixel error term inside 64 bits. Every primitive clips
// before it loops, so its cost follows the visible part, whatever the coordinates.
#pragma once

#include <cstdint>

#include "platform/gdi/gdi.h"

namespace gdi::raster {

inline constexpr int64_t kMaxCoord = int64_t{1} << 60;

constexpr int64_t ClampCoord(int64_t v) {
    return v < -kMaxCoord ? -kMaxCoord : (v > kMaxCoord ? kMaxCoord : v);
}

struct DevPoint {
    int64_t x = 0, y = 0;
};

struct LineStyle {
    Color color{};
    int width = 1;   // device pixels, at least 1
    int dotOn = 0;   // 0: solid; otherwise runs of dotOn pixels on, dotOff off
    int dotOff = 0;
};

// An 8-bit coverage mask, row by row from the top.
struct Mask {
    const uint8_t* data = nullptr;
    int width = 0;
    int rows = 0;
    int pitch = 0;
};

// The clip limited to the surface.
Rect Visible(const Surface& s, const Rect& clip);

// Fills columns l..r-1 and rows t..b-1 (nothing when r <= l or b <= t).
Rect FillRect(Surface& s, const Rect& clip, int64_t l, int64_t t, int64_t r, int64_t b, Color c);

// Bresenham from a up to, but not including, b. A wide pen covers, across the line's minor
// axis, width / 2 pixels before the centre pixel and (width - 1) / 2 after it. The dot pattern
// counts from a's pixel, so a clipped line keeps its phase. The rectangle returned bounds the
// pixels the pen set, exactly.
Rect DrawLine(Surface& s, const Rect& clip, DevPoint a, DevPoint b, const LineStyle& style);

// Blends c over the surface through the mask, whose top-left pixel lands on (x, y). The
// rectangle returned is the mask's visible box, its empty margins included.
Rect BlendMask(Surface& s, const Rect& clip, int64_t x, int64_t y, const Mask& mask, Color c);

}  // namespace gdi::raster
