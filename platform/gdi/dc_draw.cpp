// The DC's shapes, pixels and blits. Everything is mapped to device pixels first and then
// rasterised by the clipped primitives of raster.h.
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/gdi/dc_state.h"

namespace gdi {
namespace {

// A pen this wide already covers any surface; the cap keeps the width an int.
constexpr int64_t kMaxPenWidth = int64_t{1} << 24;

struct DevRect {
    int64_t l, t, r, b;
};

DevRect Normalised(raster::DevPoint p, raster::DevPoint q) {
    return DevRect{std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x),
                   std::max(p.y, q.y)};
}

}  // namespace

raster::LineStyle DC::State::PenStyle() const {
    const Pen& pen = a.pen;
    raster::LineStyle style;
    style.color = pen.color;
    style.width = static_cast<int>(std::clamp<int64_t>(LengthToDevice(pen.width), 1, kMaxPenWidth));
    if (pen.style == gdi::PenStyle::Dot) {
        // A dotted pen widens with the mapping as a solid one does, and its runs scale too, so
        // that a printed grid looks as it does on the screen instead of turning solid or faint.
        style.dotOn = static_cast<int>(std::clamp<int64_t>(LengthToDevice(kDotOn), 1, 1 << 16));
        style.dotOff = static_cast<int>(std::clamp<int64_t>(LengthToDevice(kDotOff), 1, 1 << 16));
    }
    return style;
}

// ---- Lines ----------------------------------------------------------------------------------

Point DC::MoveTo(int x, int y) { return std::exchange(s_->a.position, Point{x, y}); }

Point DC::CurrentPosition() const { return s_->a.position; }

void DC::LineTo(int x, int y) {
    const Point from = std::exchange(s_->a.position, Point{x, y});
    if (s_->target == nullptr || s_->a.pen.style == gdi::PenStyle::Null) return;
    s_->Wrote(raster::DrawLine(*s_->target, s_->a.clip, s_->ToDevice(from.x, from.y),
                               s_->ToDevice(x, y), s_->PenStyle()));
}

// Like a run of LineTo calls, but the current position stays where it was.
void DC::Polyline(const std::vector<Point>& points) {
    if (s_->target == nullptr || s_->a.pen.style == gdi::PenStyle::Null) return;
    const raster::LineStyle style = s_->PenStyle();
    Rect wrote;
    for (size_t i = 1; i < points.size(); ++i) {
        wrote = wrote.Union(raster::DrawLine(*s_->target, s_->a.clip,
                                             s_->ToDevice(points[i - 1].x, points[i - 1].y),
                                             s_->ToDevice(points[i].x, points[i].y), style));
    }
    s_->Wrote(wrote);
}

// ---- Areas ----------------------------------------------------------------------------------

// The outline takes the rectangle's outermost pixels (a wider solid pen grows inwards), the
// brush fills what is inside it. Without a pen the brush covers l..r-2 and t..b-2.
void DC::Rectangle(int l, int t, int r, int b) {
    Surface* s = s_->target;
    if (s == nullptr) return;
    const DevRect d = Normalised(s_->ToDevice(l, t), s_->ToDevice(r, b));
    const Rect& clip = s_->a.clip;
    const Brush& brush = s_->a.brush;
    const Pen& pen = s_->a.pen;
    if (pen.style == gdi::PenStyle::Null) {
        if (!brush.null)
            s_->Wrote(raster::FillRect(*s, clip, d.l, d.t, d.r - 1, d.b - 1, brush.color));
        return;
    }
    const raster::LineStyle style = s_->PenStyle();
    const int64_t w = style.width;
    Rect wrote;
    if (!brush.null) {
        wrote = raster::FillRect(*s, clip, d.l + w, d.t + w, d.r - w, d.b - w, brush.color);
    }
    if (pen.style == gdi::PenStyle::Dot) {
        // Each edge up to the next corner, so the four meet without gaps or overlaps.
        const raster::DevPoint corners[] = {
            {d.l, d.t}, {d.r - 1, d.t}, {d.r - 1, d.b - 1}, {d.l, d.b - 1}, {d.l, d.t}};
        for (int i = 0; i < 4; ++i) {
            wrote = wrote.Union(raster::DrawLine(*s, clip, corners[i], corners[i + 1], style));
        }
        s_->Wrote(wrote);
        return;
    }
    const int64_t inner = std::min(d.t + w, d.b), innerEnd = std::max(d.b - w, inner);
    const Color c = pen.color;
    wrote = wrote.Union(raster::FillRect(*s, clip, d.l, d.t, d.r, inner, c))
                .Union(raster::FillRect(*s, clip, d.l, innerEnd, d.r, d.b, c))
                .Union(raster::FillRect(*s, clip, d.l, inner, std::min(d.l + w, d.r), innerEnd, c))
                .Union(raster::FillRect(*s, clip, std::max(d.r - w, d.l), inner, d.r, innerEnd, c));
    s_->Wrote(wrote);
}

void DC::FillRect(const Rect& rect, const Brush& brush) {
    if (s_->target == nullptr || brush.null) return;
    const DevRect d = Normalised(s_->ToDevice(rect.left, rect.top),
                                 s_->ToDevice(rect.right, rect.bottom));
    s_->Wrote(raster::FillRect(*s_->target, s_->a.clip, d.l, d.t, d.r, d.b, brush.color));
}

void DC::SetPixel(int x, int y, Color c) {
    if (s_->target == nullptr) return;
    const raster::DevPoint d = s_->ToDevice(x, y);
    s_->Wrote(raster::FillRect(*s_->target, s_->a.clip, d.x, d.y, d.x + 1, d.y + 1, c));
}

Color DC::GetPixel(int x, int y) const {
    if (s_->target == nullptr) return Color{};
    const Point d = LPtoDP(Point{x, y});
    return s_->target->Pixel(d.x, d.y);
}

// ---- Blits ----------------------------------------------------------------------------------

bool DC::BitBlt(int x, int y, int w, int h, const DC& src, int sx, int sy, Rop) {
    Surface* dst = s_->target;
    const Surface* from = src.s_->target;
    if (dst == nullptr || from == nullptr) return false;
    if (w <= 0 || h <= 0) return true;
    // In destination pixels: the block, this DC's clip and the source surface moved into place.
    const int64_t offX = int64_t{x} - sx, offY = int64_t{y} - sy;
    const Rect& clip = s_->a.clip;
    const int64_t l = std::max({int64_t{x}, int64_t{clip.left}, offX});
    const int64_t r = std::min({int64_t{x} + w, int64_t{clip.right}, offX + from->Width()});
    const int64_t t = std::max({int64_t{y}, int64_t{clip.top}, offY});
    const int64_t b = std::min({int64_t{y} + h, int64_t{clip.bottom}, offY + from->Height()});
    if (r <= l || b <= t) return true;

    const size_t bytes = static_cast<size_t>(r - l) * sizeof(uint32_t);
    // Within one surface, copy rows away from the overlap; memmove handles each row.
    const bool upward = dst == from && offY > 0;
    for (int64_t i = 0; i < b - t; ++i) {
        const int64_t row = upward ? b - 1 - i : t + i;
        std::memmove(dst->Row(static_cast<int>(row)) + l,
                     from->Row(static_cast<int>(row - offY)) + (l - offX), bytes);
    }
    s_->Wrote(Rect{static_cast<int>(l), static_cast<int>(t), static_cast<int>(r),
                   static_cast<int>(b)});
    return true;
}

}  // namespace gdi
