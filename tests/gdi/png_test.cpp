// PNG output, read back with libpng itself.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "tests/gdi/pixels.h"
#include "tests/support/output.h"

namespace gdi::test {
namespace {

using testsupport::TempFile;

// Reads a PNG as 8-bit RGB; an empty surface if it cannot be read.
Surface ReadPng(const std::string& path) {
    png_image image{};
    // libpng's simplified interface requires a zeroed structure with the version set before the
    // first call.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return Surface(0, 0);
    // Must follow the begin call, which fills in the file's own format, and come before
    // PNG_IMAGE_SIZE, which works out the buffer size from this field.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, which the index below relies on.
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return Surface(0, 0);
    }
    Surface s(static_cast<int>(image.width), static_cast<int>(image.height));
    for (int y = 0; y < s.Height(); ++y) {
        for (int x = 0; x < s.Width(); ++x) {
            // Widened to size_t before multiplying, so the offset is not computed in int.
            const uint8_t* p = rgb.data() + (static_cast<size_t>(y) * s.Width() + x) * 3;
            s.SetPixel(x, y, Color{p[0], p[1], p[2]});
        }
    }
    return s;
}

TEST(Png, RoundTripKeepsEveryPixel) {
    Surface original(37, 23);
    for (int y = 0; y < original.Height(); ++y) {
        for (int x = 0; x < original.Width(); ++x) {
            original.SetPixel(x, y, Color{uint8_t(x * 7), uint8_t(255 - y * 11), uint8_t(x ^ y)});
        }
    }
    // Puts both extremes, all channels at 255 and all at 0, next to each other in the first row.
    original.SetPixel(0, 0, kWhite);
    original.SetPixel(1, 0, kBlack);
    const std::string path = TempFile("gdi-roundtrip.png");
    ASSERT_TRUE(original.WritePng(path));
    const Surface back = ReadPng(path);
    // These must stop the test: MatchesImage loops over the size of back, so the 0 by 0 surface of
    // a failed read would have no mismatches and pass.
    ASSERT_EQ(back.Width(), 37);
    ASSERT_EQ(back.Height(), 23);
    EXPECT_TRUE(MatchesImage(back, [&](int x, int y) { return original.Pixel(x, y); }));
    std::remove(path.c_str());
}

TEST(Png, FailuresReturnFalseAndLeaveNoFile) {
    const Surface ok(4, 4);
    const std::string missingDir = TempFile("no-such-dir/out.png");
    EXPECT_FALSE(ok.WritePng(missingDir));
    EXPECT_FALSE(std::filesystem::exists(missingDir));
    const std::string empty = TempFile("gdi-empty.png");
    EXPECT_FALSE(Surface(0, 5).WritePng(empty));
    // A surface without pixels is refused, and not even an empty file may remain.
    EXPECT_FALSE(std::filesystem::exists(empty));
}

}  // namespace
}  // namespace gdi::test
