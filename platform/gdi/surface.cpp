#include <algorithm>

#include "platform/gdi/gdi.h"

namespace gdi {

Surface::Surface(int width, int height, Color fill)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), Pack(fill)) {}

Color Surface::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color{};
    return Unpack(Row(y)[x]);
}

void Surface::SetPixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    Row(y)[x] = Pack(c);
    dirty_.Add(Rect{x, y, x + 1, y + 1});
}

void Surface::Fill(Color c) {
    std::fill(pixels_.begin(), pixels_.end(), Pack(c));
    dirty_.Clear();
    dirty_.Add(Rect{0, 0, width_, height_});
}

Bitmap Bitmap::Create(int width, int height, Color fill) {
    return Bitmap(std::make_shared<Surface>(width, height, fill));
}

Size Bitmap::Dimensions() const {
    if (!surface_) return Size{};
    return Size{surface_->Width(), surface_->Height()};
}

}  // namespace gdi
