// Rectangle unions and the dirty region of a surface.
#include <algorithm>
#include <utility>

#include "platform/gdi/gdi.h"

namespace gdi {
namespace {

// In double: exact for any surface, and a rectangle spanning the whole int range has more
// pixels than int64 holds.
double Area(const Rect& r) {
    return static_cast<double>(int64_t{r.right} - r.left) *
           static_cast<double>(int64_t{r.bottom} - r.top);
}

}  // namespace

Rect Rect::Union(const Rect& o) const {
    if (o.IsEmpty()) return IsEmpty() ? Rect{} : *this;
    if (IsEmpty()) return o;
    return Rect{std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
                std::max(bottom, o.bottom)};
}

DirtyRegion::DirtyRegion(const DirtyRegion& o) : rects_(o.rects_), count_(o.count_) {
    if (count_ > 0) Gained();
}

DirtyRegion& DirtyRegion::operator=(const DirtyRegion& o) {
    rects_ = o.rects_;
    count_ = o.count_;
    if (count_ > 0) Gained();
    return *this;
}

void DirtyRegion::AddApart(const Rect& r) {
    if (r.IsEmpty()) return;
    if (count_ == 0) Gained();
    int best = -1;
    double bestWaste = static_cast<double>(kMergeSlack);
    for (int i = 0; i < count_; ++i) {
        const Rect& have = rects_[static_cast<size_t>(i)];
        if (have.Covers(r)) return;
        const double waste = Area(have.Union(r)) - Area(have) - Area(r);
        if (waste <= bestWaste) {
            best = i;
            bestWaste = waste;
        }
    }
    if (best >= 0) {
        Grow(best, r);
    } else if (count_ < kMaxRects) {
        rects_[static_cast<size_t>(count_++)] = r;
    } else {
        // Changes all over: one bounding rectangle, which later changes mostly fall inside.
        rects_[0] = Bounds().Union(r);
        count_ = 1;
    }
}

Rect DirtyRegion::Bounds() const {
    Rect b;
    for (const Rect& r : Rects()) b = b.Union(r);
    return b;
}

void DirtyRegion::Grow(int index, const Rect& r) {
    const Rect grown = rects_[static_cast<size_t>(index)].Union(r);
    rects_[static_cast<size_t>(index)] = grown;
    // What the grown rectangle covers now needs no rectangle of its own. Dropping moves the
    // last rectangle into the hole; going downwards, that one was already looked at.
    for (int i = count_ - 1; i >= 0; --i) {
        if (i == index || !grown.Covers(rects_[static_cast<size_t>(i)])) continue;
        rects_[static_cast<size_t>(i)] = rects_[static_cast<size_t>(count_ - 1)];
        --count_;
    }
}

DirtyRegion Surface::TakeDirty() { return std::exchange(dirty_, DirtyRegion{}); }

}  // namespace gdi
