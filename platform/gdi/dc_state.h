// What a DC holds. Internal to the gdi library, shared by the files that implement the DC.
#pragma once

#include <memory>
#include <vector>

#include "platform/gdi/fonts.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/raster.h"

namespace gdi {

struct Mapping {
    MapMode mode = MapMode::Text;
    Point windowOrg{}, viewportOrg{};
    Size windowExt{1, 1}, viewportExt{1, 1};  // never zero: setting a zero extent is ignored
};

// Logical to device: d = viewportOrg + sign * (l - windowOrg) * num / den, truncated toward
// zero. Both axes share num / den; in isotropic mode it is the smaller of the two ratios,
// which is what shrinking the viewport extent on the other axis amounts to.
struct Scale {
    int64_t num = 1, den = 1;
    int signX = 1, signY = 1;
};
Scale ScaleOf(const Mapping& m);

// Everything SaveDC keeps. The selected bitmap is not part of it: restoring never retargets.
struct Attributes {
    Pen pen = Pen::Solid(1, Color{0, 0, 0});
    Brush brush = Brush::Solid(Color{255, 255, 255});
    Font font;
    Color textColor{0, 0, 0};
    Color bkColor{255, 255, 255};
    BkMode bkMode = BkMode::Transparent;  // what every caller of the program wants
    TextAlign align = TextAlign::Left;
    Rect clip{};  // device pixels, inside the surface
    Mapping mapping;
    Point position{};  // logical
};

struct DC::State {
    Surface* target = nullptr;
    Bitmap bitmap;  // keeps a bitmap's surface alive while selected
    Attributes a;
    std::vector<Attributes> saved;

    // The face for the selected font at its device height, looked up again only on change.
    std::shared_ptr<fonts::FontFace> face;
    Font faceFont;
    int faceHeight = 0;
    bool faceResolved = false;
    std::vector<fonts::PlacedGlyph> layout;  // scratch, kept to avoid an allocation per call

    Rect SurfaceBounds() const {
        return target ? Rect{0, 0, target->Width(), target->Height()} : Rect{};
    }
    raster::DevPoint ToDevice(int x, int y) const;
    int64_t LengthToDevice(int64_t logical) const;   // >= 0
    int64_t LengthToLogical(int64_t device) const;   // >= 0, the inverse rounded up
    int FontDeviceHeight() const;                    // signed as the font's height
    fonts::FontFace* Face();                         // null: no font file
    raster::LineStyle PenStyle() const;              // for a non-null pen
    // Adds what one DC call wrote to the target's dirty region.
    void Wrote(const Rect& r) const {
        if (target != nullptr && !r.IsEmpty()) target->AddDirty(r);
    }
};

}  // namespace gdi
