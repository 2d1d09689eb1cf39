#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

#include "platform/gdi/gdi.h"

namespace gdi {

namespace {

// A screen-sized surface is touched whole at once; in pages of 2 MB that costs a few faults
// instead of thousands, which is most of making one. Only a hint: refused, nothing changes.
void AskForLargePages([[maybe_unused]] const void* data, [[maybe_unused]] size_t bytes) {
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t kLarge = uintptr_t{2} << 20;
    if (bytes < 2 * kLarge) return;
    const auto begin = reinterpret_cast<uintptr_t>(data);
    const uintptr_t from = (begin + kLarge - 1) & ~(kLarge - 1);
    const uintptr_t to = (begin + bytes) & ~(kLarge - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}

}  // namespace

Surface::Surface(int width, int height, Color fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)) {
    const size_t count = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    pixels_.reserve(count);  // not touched yet
    AskForLargePages(pixels_.data(), count * sizeof(uint32_t));
    pixels_.assign(count, Pack(fill));
}

PixelView Surface::View() { return PixelView{pixels_.data(), width_, height_, width_}; }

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
