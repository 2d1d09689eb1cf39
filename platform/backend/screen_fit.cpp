/*
 * Fits a screen into a window of another size, keeping its proportions and centring it. The
 * constructor works out the placed rectangle and, for each of its columns and rows, the source
 * index shown there. Copy and both coordinate conversions read those same tables, so pixels,
 * changed areas and pointer positions agree.
 */
#include "platform/backend/screen_fit.h"

#include <algorithm>
#include <cstring>

namespace backend {
namespace {

// The source index each of `placed` destination pixels shows: the one under its centre.
std::vector<int> SourceOf(int source, int placed) {
    // The result never decreases, which the binary searches in WindowRectOf rely on. Two source
    // pixels over four places give 0, 0, 1, 1; four over two give 1, 3.
    std::vector<int> map(static_cast<size_t>(std::max(placed, 0)));
    for (int i = 0; i < placed; ++i) {
        const int64_t s = (2 * int64_t{i} + 1) * source / (2 * int64_t{placed});
        map[static_cast<size_t>(i)] = static_cast<int>(std::min<int64_t>(s, source - 1));
    }
    return map;
}

// Plain division rounds towards zero, so -1 / 4 would be 0; this gives -1.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

ScreenFit::ScreenFit(gdi::Size screen, gdi::Size window) : screen_(screen), window_(window) {
    if (screen.cx <= 0 || screen.cy <= 0 || window.cx <= 0 || window.cy <= 0) return;
    int w = window.cx, h = window.cy;
    // The side that runs out first decides the scale; the other keeps the screen's proportion.
    if (int64_t{window.cx} * screen.cy <= int64_t{window.cy} * screen.cx) {
        h = static_cast<int>(int64_t{screen.cy} * window.cx / screen.cx);
    } else {
        // A 1024x768 screen in a 1920x1080 window becomes 1440 wide at full height, with 240
        // pixels left free on either side.
        w = static_cast<int>(int64_t{screen.cx} * window.cy / screen.cy);
    }
    // A very flat or narrow screen can round down to nothing, and the tables need at least one
    // entry.
    w = std::max(w, 1);
    h = std::max(h, 1);
    const int left = (window.cx - w) / 2, top = (window.cy - h) / 2;
    placed_ = {left, top, left + w, top + h};
    sourceColumn_ = SourceOf(screen.cx, w);
    sourceRow_ = SourceOf(screen.cy, h);
}

gdi::Rect ScreenFit::WindowRectOf(const gdi::Rect& screenRect) const {
    const gdi::Rect r = screenRect.Intersect({0, 0, screen_.cx, screen_.cy});
    if (r.IsEmpty() || placed_.IsEmpty()) return {};
    if (Identity()) return r;
    // Finds the half-open run of places whose source index lies in [from, to). With the table 0,
    // 0, 1, 1 the range [1, 2) gives places 2 to 4. When shrinking, a source pixel may be shown
    // nowhere and the run is empty.
    auto span = [](const std::vector<int>& map, int from, int to, int origin) {
        const auto first = std::lower_bound(map.begin(), map.end(), from);
        const auto end = std::lower_bound(first, map.end(), to);
        return std::pair<int, int>{origin + static_cast<int>(first - map.begin()),
                                   origin + static_cast<int>(end - map.begin())};
    };
    const auto [left, right] = span(sourceColumn_, r.left, r.right, placed_.left);
    const auto [top, bottom] = span(sourceRow_, r.top, r.bottom, placed_.top);
    if (right <= left || bottom <= top) return {};
    return {left, top, right, bottom};
}

gdi::Point ScreenFit::ScreenPointOf(gdi::Point p) const {
    if (Identity() || placed_.IsEmpty()) return p;
    auto axis = [](int v, int origin, const std::vector<int>& map, int source) {
        const int64_t i = int64_t{v} - origin;
        const auto placed = static_cast<int64_t>(map.size());
        if (i >= 0 && i < placed) return map[static_cast<size_t>(i)];
        // Points beside the picture continue at the same scale, and rounding down puts the pixel
        // just left of it at a negative position instead of on column 0.
        return static_cast<int>(FloorDiv(i * source, placed));
    };
    return {axis(p.x, placed_.left, sourceColumn_, screen_.cx),
            axis(p.y, placed_.top, sourceRow_, screen_.cy)};
}

void ScreenFit::Copy(const gdi::Surface& screen, const gdi::Rect& windowRect, uint32_t* dst,
                     int pitch) const {
    const gdi::Rect& r = windowRect;
    // A rectangle reaching outside the picture is refused whole, not clipped. dst belongs to the
    // rectangle's top left pixel, and pitch counts pixels, not bytes.
    if (r.IsEmpty() || !placed_.Covers(r) || screen.Width() != screen_.cx ||
        screen.Height() != screen_.cy)
        return;
    const auto width = static_cast<size_t>(r.Width());
    for (int y = r.top; y < r.bottom; ++y, dst += pitch) {
        if (Identity()) {
            std::memcpy(dst, screen.Row(y) + r.left, width * sizeof(uint32_t));
            continue;
        }
        const uint32_t* in = screen.Row(sourceRow_[static_cast<size_t>(y - placed_.top)]);
        const int* column = sourceColumn_.data() + (r.left - placed_.left);
        for (size_t x = 0; x < width; ++x) dst[x] = in[column[x]];
    }
}

}  // namespace backend
