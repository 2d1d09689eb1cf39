// PNG output through libpng's streaming writer: rows go out straight from the surface, so a
// page-sized surface needs no second copy in memory.
#include <png.h>

#include <bit>
#include <cstdio>

#include "platform/gdi/gdi.h"

namespace gdi {
namespace {

[[noreturn]] void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnPngWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp, so this function holds nothing that needs a destructor.
bool WriteRows(std::FILE* file, const Surface& s) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(s.Width()),
                 static_cast<png_uint_32>(s.Height()), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // A pixel 0x00RRGGBB lies in memory as B G R 0 on little-endian machines, 0 R G B otherwise:
    // libpng drops the filler byte and reorders as told.
    if constexpr (std::endian::native == std::endian::little) {
        png_set_bgr(png);
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    } else {
        png_set_filler(png, 0, PNG_FILLER_BEFORE);
    }
    for (int y = 0; y < s.Height(); ++y) {
        png_write_row(png, reinterpret_cast<png_const_bytep>(s.Row(y)));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool Surface::WritePng(const std::string& path) const {
    if (width_ <= 0 || height_ <= 0) return false;  // PNG has no empty images
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool ok = WriteRows(file, *this);
    ok = (std::fclose(file) == 0) && ok;
    if (!ok) std::remove(path.c_str());
    return ok;
}

}  // namespace gdi
