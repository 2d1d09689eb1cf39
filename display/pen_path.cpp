#include "display/pen_path.h"

#include <algorithm>
#include <climits>

namespace {

bool OnePixelPerUnit(const gdi::DC& dc) {
    const gdi::Point o = dc.LPtoDP({0, 0}), one = dc.LPtoDP({1, 1});
    constexpr int kLong = 1 << 20;
    return one.x - o.x == 1 && one.y - o.y == 1 && dc.ScaleLength(kLong) == kLong;
}

}  // namespace

PenPath::PenPath(gdi::DC& dc) : dc_(dc), pen_(dc.CurrentPosition()) {
    const gdi::Pen& pen = dc.CurrentPen();
    gather_ = pen.style == gdi::PenStyle::Solid && pen.width <= 1 && OnePixelPerUnit(dc);
}

void PenPath::MoveTo(gdi::Point p) {
    if (!gather_) {
        dc_.MoveTo(p.x, p.y);
        return;
    }
    // A later step in this column need not touch the rows gathered so far.
    FlushColumn();
    pen_ = p;
    dcAtPen_ = false;
}

void PenPath::LineTo(gdi::Point p) {
    if (!gather_) {
        dc_.LineTo(p.x, p.y);
        return;
    }
    if (p == pen_) return;  // draws nothing
    if (p.x == pen_.x) {
        // The rows from the pen toward p, p's own excluded. Joined to the column's rows, they
        // stay one run, since each step starts where the last one ended.
        const int last = p.y > pen_.y ? p.y - 1 : p.y + 1;
        const int lo = std::min(pen_.y, last), hi = std::max(pen_.y, last);
        if (column_ && x_ == p.x) {
            lo_ = std::min(lo_, lo);
            hi_ = std::max(hi_, hi);
        } else {
            FlushColumn();
            column_ = true;
            x_ = p.x;
            lo_ = lo;
            hi_ = hi;
        }
        pen_ = p;
        dcAtPen_ = false;
        return;
    }
    FlushColumn();
    if (!dcAtPen_) dc_.MoveTo(pen_.x, pen_.y);
    dc_.LineTo(p.x, p.y);
    pen_ = p;
    dcAtPen_ = true;
}

void PenPath::FlushColumn() {
    if (!column_) return;
    column_ = false;
    // Exclusive ends; a coordinate at the very end of the range lies off every surface anyway.
    const int right = x_ == INT_MAX ? x_ : x_ + 1, bottom = hi_ == INT_MAX ? hi_ : hi_ + 1;
    dc_.FillRect(gdi::Rect{x_, lo_, right, bottom}, gdi::Brush::Solid(dc_.CurrentPen().color));
}

void PenPath::Finish() {
    if (!gather_) return;
    FlushColumn();
    if (!dcAtPen_) dc_.MoveTo(pen_.x, pen_.y);
    dcAtPen_ = true;
}
