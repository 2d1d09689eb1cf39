// The DC's life, selected objects, clip, mapping and saved states.
#include <cassert>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/gdi/dc_state.h"
#include "platform/os/numeric.h"

namespace gdi {

// ---- Mapping --------------------------------------------------------------------------------

Scale ScaleOf(const Mapping& m) {
    if (m.mode == MapMode::Text) return Scale{};
    const int64_t wx = std::llabs(m.windowExt.cx), wy = std::llabs(m.windowExt.cy);
    const int64_t vx = std::llabs(m.viewportExt.cx), vy = std::llabs(m.viewportExt.cy);
    Scale s;
    // vx / wx <= vy / wy, compared without dividing.
    if (vx * wy <= vy * wx) {
        s.num = vx;
        s.den = wx;
    } else {
        s.num = vy;
        s.den = wy;
    }
    s.signX = (m.windowExt.cx < 0) != (m.viewportExt.cx < 0) ? -1 : 1;
    s.signY = (m.windowExt.cy < 0) != (m.viewportExt.cy < 0) ? -1 : 1;
    return s;
}

namespace {

int64_t MapAxis(int logical, int windowOrg, int viewportOrg, const Scale& s, int sign) {
    // Exact integer arithmetic: division truncates toward zero, as every conversion here does.
    const __int128 offset = (__int128{logical} - windowOrg) * s.num / s.den;
    const __int128 d = viewportOrg + sign * offset;
    if (d < -raster::kMaxCoord) return -raster::kMaxCoord;
    if (d > raster::kMaxCoord) return raster::kMaxCoord;
    return static_cast<int64_t>(d);
}

}  // namespace

raster::DevPoint DC::State::ToDevice(int x, int y) const {
    const Mapping& m = a.mapping;
    const Scale s = ScaleOf(m);
    return raster::DevPoint{MapAxis(x, m.windowOrg.x, m.viewportOrg.x, s, s.signX),
                            MapAxis(y, m.windowOrg.y, m.viewportOrg.y, s, s.signY)};
}

int64_t DC::State::LengthToDevice(int64_t logical) const {
    const Scale s = ScaleOf(a.mapping);
    const __int128 d = __int128{logical < 0 ? -logical : logical} * s.num / s.den;
    return d > raster::kMaxCoord ? raster::kMaxCoord : static_cast<int64_t>(d);
}

int64_t DC::State::LengthToLogical(int64_t device) const {
    const Scale s = ScaleOf(a.mapping);
    const __int128 d = device < 0 ? -__int128{device} : __int128{device};
    const __int128 logical = (d * s.den + s.num - 1) / s.num;
    return logical > INT64_MAX ? INT64_MAX : static_cast<int64_t>(logical);
}

// ---- Construction ---------------------------------------------------------------------------

DC::DC() : s_(std::make_unique<State>()) {}

DC::DC(Surface& target) : DC() {
    s_->target = &target;
    s_->a.clip = s_->SurfaceBounds();
}

DC::DC(const Bitmap& bitmap) : DC() { SelectBitmap(bitmap); }

DC DC::CreateCompatible(const DC& other) {
    assert(other.s_ && "CreateCompatible on a moved-from DC");
    (void)other;
    return DC();
}

DC::DC(DC&&) noexcept = default;
DC& DC::operator=(DC&&) noexcept = default;
DC::~DC() = default;

Surface* DC::Target() const { return s_->target; }

// ---- Selected objects and modes -------------------------------------------------------------

Pen DC::SelectPen(const Pen& pen) { return std::exchange(s_->a.pen, pen); }
Brush DC::SelectBrush(const Brush& brush) { return std::exchange(s_->a.brush, brush); }
Font DC::SelectFont(const Font& font) { return std::exchange(s_->a.font, font); }

// Any DC may take a bitmap; the program only does it with memory DCs.
Bitmap DC::SelectBitmap(const Bitmap& bitmap) {
    Bitmap previous = std::exchange(s_->bitmap, bitmap);
    s_->target = bitmap.Get();
    s_->a.clip = s_->SurfaceBounds();
    return previous;
}

const Pen& DC::CurrentPen() const { return s_->a.pen; }
const Brush& DC::CurrentBrush() const { return s_->a.brush; }
const Font& DC::CurrentFont() const { return s_->a.font; }

Color DC::SetTextColor(Color c) { return std::exchange(s_->a.textColor, c); }
Color DC::SetBkColor(Color c) { return std::exchange(s_->a.bkColor, c); }
BkMode DC::SetBkMode(BkMode mode) { return std::exchange(s_->a.bkMode, mode); }
TextAlign DC::SetTextAlign(TextAlign align) { return std::exchange(s_->a.align, align); }
Color DC::TextColor() const { return s_->a.textColor; }
TextAlign DC::GetTextAlign() const { return s_->a.align; }

// ---- Clip -----------------------------------------------------------------------------------

void DC::SetClipRect(const Rect& deviceRect) {
    s_->a.clip = deviceRect.Intersect(s_->SurfaceBounds());
}
void DC::IntersectClipRect(const Rect& deviceRect) {
    s_->a.clip = s_->a.clip.Intersect(deviceRect);
}
void DC::ResetClip() { s_->a.clip = s_->SurfaceBounds(); }
Rect DC::ClipRect() const { return s_->a.clip; }

// ---- Mapping --------------------------------------------------------------------------------

MapMode DC::SetMapMode(MapMode mode) { return std::exchange(s_->a.mapping.mode, mode); }
void DC::SetWindowOrg(int x, int y) { s_->a.mapping.windowOrg = Point{x, y}; }
void DC::SetViewportOrg(int x, int y) { s_->a.mapping.viewportOrg = Point{x, y}; }

// A zero extent has no scale; Windows refuses it too, keeping the previous one.
void DC::SetWindowExt(int cx, int cy) {
    if (cx != 0 && cy != 0) s_->a.mapping.windowExt = Size{cx, cy};
}
void DC::SetViewportExt(int cx, int cy) {
    if (cx != 0 && cy != 0) s_->a.mapping.viewportExt = Size{cx, cy};
}

Point DC::LPtoDP(Point p) const {
    const raster::DevPoint d = s_->ToDevice(p.x, p.y);
    return Point{num::SaturateToInt32(d.x), num::SaturateToInt32(d.y)};
}

int DC::ScaleLength(int logical) const { return num::SaturateToInt32(s_->LengthToDevice(logical)); }

// ---- Saved states ---------------------------------------------------------------------------

int DC::SaveDC() {
    s_->saved.push_back(s_->a);
    return static_cast<int>(s_->saved.size());
}

// A positive id restores that state, a negative one counts back from the newest; the states
// saved after it are dropped. An id that is not on the stack means the saves and restores do
// not pair up: drawing on would use a wrong clip, so the program stops here, in every build.
void DC::RestoreDC(int saved) {
    const int64_t depth = static_cast<int64_t>(s_->saved.size());
    const int64_t index = saved > 0 ? int64_t{saved} - 1 : depth + saved;
    if (saved == 0 || index < 0 || index >= depth) {
        std::fprintf(stderr, "gdi: RestoreDC(%d) with %lld saved states\n", saved,
                     static_cast<long long>(depth));
        std::abort();
    }
    s_->a = s_->saved[static_cast<size_t>(index)];
    s_->saved.resize(static_cast<size_t>(index));
    // The clip was saved for the surface of that time.
    s_->a.clip = s_->a.clip.Intersect(s_->SurfaceBounds());
}

}  // namespace gdi
