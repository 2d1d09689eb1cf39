// Memory DCs, compatible bitmaps and BitBlt's clipping on both sides.
#include <gtest/gtest.h>

#include <climits>

#include "platform/gdi/gdi.h"
#include "tests/gdi/pixels.h"

namespace gdi::test {
namespace {

// Every source pixel has its own colour, so a misplaced copy shows.
Color SourceColor(int x, int y) { return Color{uint8_t(10 + x), uint8_t(100 + y), 7}; }

// Pixels go straight to the surface, so building the source depends on no DC drawing call. The
// 10x10 bitmaps used here hold red 10 to 19 and green 100 to 109, which can't be mistaken for the
// white screen. Each channel wraps at 256, so a bitmap wider or taller than that would repeat
// colours.
Bitmap NumberedBitmap(int w, int h) {
    Bitmap bitmap = Bitmap::Create(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) bitmap.Get()->SetPixel(x, y, SourceColor(x, y));
    }
    return bitmap;
}

struct Blit {
    const char* name;
    int x, y, w, h, sx, sy;
};

// Each row is a 10x10 source against a 20x20 screen. In "dest_off_left_top" screen (0,0) shows
// source (3,2) and the copy ends before column 5 and row 6. In "source_off_left_top" source (0,0)
// lands on (5,6), not on (2,2): clipping one side must shift the other by the same amount.
const Blit kBlits[] = {
    {"inside", 3, 4, 6, 5, 1, 2},
    {"dest_off_left_top", -3, -2, 8, 8, 0, 0},
    {"dest_off_right_bottom", 16, 17, 10, 10, 0, 0},
    {"source_off_left_top", 2, 2, 10, 10, -3, -4},
    {"source_off_right_bottom", 2, 2, 10, 10, 6, 7},
    {"huge_extent", 5, 5, INT_MAX, INT_MAX, 0, 0},
    {"huge_offsets", INT_MIN, INT_MAX, 20, 20, INT_MAX, INT_MIN},
    {"negative_extent", 5, 5, -4, 4, 0, 0},
};

void PrintTo(const Blit& c, std::ostream* os) { *os << c.name; }

class BitBltClipping : public testing::TestWithParam<Blit> {};

// The expected image is worked out backwards, from each screen pixel to the source pixel that
// should land there, so it shares no clipping logic with BitBlt.
TEST_P(BitBltClipping, CopiesOnlyWhatBothSidesHold) {
    const Blit& c = GetParam();
    Surface screen(20, 20, kWhite);
    DC dst(screen);
    DC mem = DC::CreateCompatible(dst);
    mem.SelectBitmap(NumberedBitmap(10, 10));
    // A copy that clips away to nothing, as with the negative extent, still has to report success.
    EXPECT_TRUE(dst.BitBlt(c.x, c.y, c.w, c.h, mem, c.sx, c.sy));
    EXPECT_TRUE(MatchesImage(screen, [&](int x, int y) {
        // The 64-bit type matters: with c.x at INT_MIN, x - c.x is at least 2147483648, one more
        // than an int holds.
        const int64_t bx = int64_t{x} - c.x, by = int64_t{y} - c.y;
        if (bx < 0 || by < 0 || bx >= c.w || by >= c.h) return kWhite;
        const int64_t sx = c.sx + bx, sy = c.sy + by;
        // Where the source has no pixel the screen keeps its white; nothing is filled in.
        if (sx < 0 || sy < 0 || sx >= 10 || sy >= 10) return kWhite;
        return SourceColor(int(sx), int(sy));
    }));
}

// googletest accepts only letters, digits and underscores in these names, and they must be unique,
// so new rows need names of that kind.
INSTANTIATE_TEST_SUITE_P(Cases, BitBltClipping, testing::ValuesIn(kBlits),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(BitBlt, RespectsTheDestinationClip) {
    Surface screen(20, 20, kWhite);
    DC dst(screen);
    // Right and bottom are exclusive: three columns, 5 to 7, and four rows, 5 to 8, may change.
    dst.SetClipRect(Rect{5, 5, 8, 9});
    DC mem = DC::CreateCompatible(dst);
    mem.SelectBitmap(NumberedBitmap(10, 10));
    dst.BitBlt(0, 0, 10, 10, mem, 0, 0);
    EXPECT_TRUE(MatchesImage(screen, [](int x, int y) {
        return x >= 5 && x < 8 && y >= 5 && y < 9 ? SourceColor(x, y) : kWhite;
    }));
}

TEST(BitBlt, WithinOneSurfaceMovesBlocksIntact) {
    // Scrolling down and right by one overlaps source and destination.
    Bitmap bitmap = NumberedBitmap(10, 10);
    DC dc(bitmap);
    // A plain copy from the top left would write (0,0) over (1,1) before (1,1) had been read, and
    // smear one colour down the diagonal. The copy back at the end needs the opposite order.
    dc.BitBlt(1, 1, 9, 9, dc, 0, 0);
    EXPECT_TRUE(MatchesImage(*bitmap.Get(), [](int x, int y) {
        return x == 0 || y == 0 ? SourceColor(x, y) : SourceColor(x - 1, y - 1);
    }));
    dc.BitBlt(0, 0, 9, 9, dc, 1, 1);  // and back; the last row and column keep the scroll
    EXPECT_TRUE(MatchesImage(*bitmap.Get(), [](int x, int y) {
        if ((x < 9 && y < 9) || x == 0 || y == 0) return SourceColor(x, y);
        return SourceColor(x - 1, y - 1);
    }));
}

TEST(MemoryDC, DrawsNothingUntilABitmapIsSelected) {
    Surface screen(8, 8, kWhite);
    DC dst(screen);
    DC mem = DC::CreateCompatible(dst);
    EXPECT_EQ(mem.Target(), nullptr);
    EXPECT_TRUE(mem.ClipRect().IsEmpty());
    mem.SelectBrush(Brush::Solid(kRed));
    mem.Rectangle(0, 0, 8, 8);
    mem.TextOut(0, 0, "text");
    // With no bitmap selected the copy fails in either direction, unlike a copy that is merely
    // clipped away.
    EXPECT_FALSE(dst.BitBlt(0, 0, 8, 8, mem, 0, 0));
    EXPECT_FALSE(mem.BitBlt(0, 0, 8, 8, dst, 0, 0));
    EXPECT_EQ(CountColor(screen, kWhite), 64);
}

// The tile flow: render into bitmaps through one memory DC, then copy each where it belongs.
TEST(MemoryDC, RendersTilesThatOutliveTheirSelection) {
    Surface screen(30, 10, kWhite);
    DC dst(screen);
    DC mem = DC::CreateCompatible(dst);
    const Bitmap red = Bitmap::Create(6, 4), blue = Bitmap::Create(6, 4);
    mem.SelectPen(Pen::Null());
    EXPECT_TRUE(mem.SelectBitmap(red).IsNull());
    mem.FillRect(Rect{0, 0, 6, 4}, Brush::Solid(kRed));
    // SelectBitmap hands back the previous bitmap, and the equal pointers show it is the same
    // surface, not a duplicate.
    EXPECT_EQ(mem.SelectBitmap(blue).Get(), red.Get());
    mem.FillRect(Rect{0, 0, 6, 4}, Brush::Solid(kBlue));

    dst.BitBlt(20, 3, 6, 4, mem, 0, 0);
    // Red is selected again only after blue was drawn and copied, so its pixels must have survived
    // being deselected.
    mem.SelectBitmap(red);
    dst.BitBlt(2, 3, 6, 4, mem, 0, 0);
    EXPECT_TRUE(MatchesImage(screen, [](int x, int y) {
        if (y < 3 || y >= 7) return kWhite;
        if (x >= 2 && x < 8) return kRed;
        return x >= 20 && x < 26 ? kBlue : kWhite;
    }));
    EXPECT_EQ(blue.Dimensions(), (Size{6, 4}));
}

}  // namespace
}  // namespace gdi::test
