// Damage: every call that writes pixels adds the device rectangle it wrote, after clipping, to
// its surface's dirty region; the region keeps far-apart changes apart and stays bounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "tests/gdi/pixels.h"

namespace gdi::test {
namespace {

// The draw function gets a fresh DC on a white 64x48 surface, so it must use a colour other than
// white or its ink can't be found.
struct DrawCase {
    const char* name;
    std::function<void(DC&)> draw;
    Rect want;          // empty: nothing was written
    bool tight = true;  // the rectangle is exactly the ink's bounds (text may have margins)
};

// The source is a surface of its own that lives only for this call, so the damage checked
// afterwards belongs to the destination alone.
void Blit(DC& dc, int x, int y) {
    Surface src(10, 8, kRed);
    DC from(src);
    dc.BitBlt(x, y, 10, 8, from, 0, 0);
}

const DrawCase kDrawCases[] = {
    {"FillRect", [](DC& dc) { dc.FillRect({10, 20, 30, 25}, Brush::Solid(kBlue)); },
     {10, 20, 30, 25}},
    {"FillRectReversed", [](DC& dc) { dc.FillRect({30, 25, 10, 20}, Brush::Solid(kBlue)); },
     {10, 20, 30, 25}},
    {"Rectangle",
     [](DC& dc) {
         dc.SelectBrush(Brush::Solid(kBlue));
         dc.Rectangle(10, 20, 30, 25);
     },
     {10, 20, 30, 25}},
    {"RectangleNullPen",
     [](DC& dc) {
         // Without a pen the rectangle loses its last column and row: 10 to 30 becomes 10 to 29,
         // and 20 to 25 becomes 20 to 24.
         dc.SelectPen(Pen::Null());
         dc.SelectBrush(Brush::Solid(kBlue));
         dc.Rectangle(10, 20, 30, 25);
     },
     {10, 20, 29, 24}},
    {"RectangleDotted",
     [](DC& dc) {
         dc.SelectPen(Pen::Dotted(kBlack));
         dc.SelectBrush(Brush::Null());
         dc.Rectangle(10, 20, 30, 25);
     },
     {10, 20, 30, 25}},
    {"LineToLeavesOutItsEnd",
     [](DC& dc) {
         dc.MoveTo(5, 7);
         dc.LineTo(25, 7);
     },
     {5, 7, 25, 8}},
    {"LineToDiagonal",
     [](DC& dc) {
         // The end point (20,15) is left out, yet row 15 is still written: at x = 19 the line is
         // at 14.5, which rounds to 15, hence the bottom of 16.
         dc.MoveTo(10, 10);
         dc.LineTo(20, 15);
     },
     {10, 10, 20, 16}},
    {"LineToTwoPixelPen",
     [](DC& dc) {
         // A two-pixel pen at x = 10 covers columns 9 and 10.
         dc.SelectPen(Pen::Solid(2, kBlack));
         dc.MoveTo(10, 5);
         dc.LineTo(10, 15);
     },
     {9, 5, 11, 15}},
    {"LineToDottedEndingInAGap",
     [](DC& dc) {
         // The line is five pixels long but ends in a gap, so the damage must stop after the last
         // dot and not at the line's end.
         dc.SelectPen(Pen::Dotted(kBlack));
         dc.MoveTo(0, 5);
         dc.LineTo(5, 5);
     },
     {0, 5, kDotOn, 6}},
    {"LineToDottedClippedIntoAGap",
     [](DC& dc) {
         // The dot pattern counts from the line's start, not from the clip. Column 4 falls in the
         // gap 3 to 5, the next dot covers 6 to 8, and the line ends within the gap that follows.
         dc.SetClipRect({4, 0, 64, 48});
         dc.SelectPen(Pen::Dotted(kBlack));
         dc.MoveTo(0, 5);
         dc.LineTo(12, 5);
     },
     {6, 5, 9, 6}},
    {"LineToAcrossTheClip",
     [](DC& dc) {
         // The line falls one row every two columns. It enters the clip at (10,10) and leaves
         // after column 19, where 14.5 rounds to 15.
         dc.SetClipRect({10, 0, 20, 48});
         dc.MoveTo(0, 5);
         dc.LineTo(40, 25);
     },
     {10, 10, 20, 16}},
    {"Polyline",
     [](DC& dc) { dc.Polyline({{5, 5}, {20, 5}, {20, 30}}); },
     {5, 5, 21, 30}},
    {"LineToHugeDiagonal",
     [](DC& dc) {
         // The deltas are 4000000000 and 4000000001, too large for a signed 32-bit int, while only
         // the 48 pixels that cross the surface may be written.
         dc.MoveTo(-2000000000, -2000000001);
         dc.LineTo(2000000000, 2000000000);
     },
     {0, 0, 48, 48}},
    {"FillRectHuge",
     [](DC& dc) { dc.FillRect({INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, Brush::Solid(kBlue)); },
     {0, 0, 64, 48}},
    {"SetPixel", [](DC& dc) { dc.SetPixel(7, 9, kBlue); }, {7, 9, 8, 10}},
    {"BitBlt", [](DC& dc) { Blit(dc, 5, 6); }, {5, 6, 15, 14}},
    {"BitBltClippedByTheSurface", [](DC& dc) { Blit(dc, 60, 44); }, {60, 44, 64, 48}},
    {"FillRectClippedByTheSurface",
     [](DC& dc) { dc.FillRect({-5, -5, 5, 5}, Brush::Solid(kBlue)); }, {0, 0, 5, 5}},
    {"FillRectClippedByTheDC",
     [](DC& dc) {
         dc.SetClipRect({0, 0, 20, 20});
         dc.FillRect({10, 10, 30, 30}, Brush::Solid(kBlue));
     },
     {10, 10, 20, 20}},
    {"IsotropicMappingInDevicePixels",
     [](DC& dc) {
         // A window of 100 on a viewport of 50 halves coordinates, so 20 to 40 becomes 10 to 20;
         // damage is kept in device pixels, not logical ones.
         dc.SetMapMode(MapMode::Isotropic);
         dc.SetWindowExt(100, 100);
         dc.SetViewportExt(50, 50);
         dc.FillRect({20, 20, 40, 40}, Brush::Solid(kBlue));
     },
     {10, 10, 20, 20}},
    {"TextOut",
     [](DC& dc) {
         dc.SetTextColor(kBlack);
         dc.TextOut(4, 4, "Wj");
     },
     {4, 4, 64, 48}, false},
    {"FillRectOutside", [](DC& dc) { dc.FillRect({100, 100, 120, 120}, Brush::Solid(kBlue)); },
     {}},
    {"LineToOutsideTheClip",
     [](DC& dc) {
         dc.SetClipRect({0, 0, 10, 10});
         dc.MoveTo(20, 20);
         dc.LineTo(40, 30);
     },
     {}},
    {"TextOutOutside", [](DC& dc) { dc.TextOut(200, 200, "Far"); }, {}},
    {"BitBltOutside", [](DC& dc) { Blit(dc, -20, 10); }, {}},
};

class Dirty : public ::testing::TestWithParam<DrawCase> {};

// The text case gives only the area its ink must fall in; the others give the exact rectangle.
TEST_P(Dirty, MarksWhatTheCallWrote) {
    const DrawCase& c = GetParam();
    Surface s(64, 48, kWhite);
    DC dc(s);
    c.draw(dc);
    // The ink is found by scanning the pixels, so it is evidence independent of what the region
    // claims.
    const Rect ink = InkBounds(s, kWhite);
    const std::span<const Rect> rects = s.Dirty().Rects();
    if (c.want.IsEmpty()) {
        EXPECT_TRUE(s.Dirty().IsEmpty());
        EXPECT_TRUE(ink.IsEmpty());
        return;
    }
    // This has to be an ASSERT, since the checks below read rects[0].
    ASSERT_EQ(rects.size(), 1u) << "one call, one rectangle";
    if (c.tight) {
        EXPECT_EQ(rects[0], c.want);
        // Comparing with the ink as well as the table catches a region that marks more than was
        // drawn, and a table entry that is itself wrong.
        EXPECT_EQ(rects[0], ink);
    } else {
        EXPECT_TRUE(c.want.Covers(rects[0]));
        EXPECT_TRUE(rects[0].Covers(ink));
        // Without this, text that drew nothing would pass, as an empty ink area proves nothing
        // about the rectangle.
        EXPECT_FALSE(ink.IsEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Primitives, Dirty, ::testing::ValuesIn(kDrawCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(DirtySurface, TakeEmptiesItAndSurfaceWritesCount) {
    Surface s(40, 30, kWhite);
    // The white fill at construction doesn't count as damage.
    EXPECT_TRUE(s.Dirty().IsEmpty());
    s.SetPixel(3, 4, kRed);
    s.SetPixel(-1, 4, kRed);  // outside: nothing
    const DirtyRegion taken = s.TakeDirty();
    EXPECT_EQ(taken.Bounds(), (Rect{3, 4, 4, 5}));
    EXPECT_TRUE(s.Dirty().IsEmpty());
    s.Fill(kBlue);
    EXPECT_EQ(s.Dirty().Bounds(), (Rect{0, 0, 40, 30}));
    // The full-surface damage from Fill has to go first, or it would hide the rectangle added
    // next.
    s.TakeDirty();
    // Reaches past the 40x30 surface and is cut to it, leaving {30, 20, 40, 30}.
    s.AddDirty({30, 20, 90, 90});  // a writer through Row() says what it wrote
    EXPECT_EQ(s.Dirty().Bounds(), (Rect{30, 20, 40, 30}));
}

TEST(DirtySurface, AMemoryDCMarksItsBitmapAndNotTheSource) {
    Bitmap bitmap = Bitmap::Create(20, 20, kWhite);
    Surface screen(40, 40, kWhite);
    DC onScreen(screen);
    DC memory = DC::CreateCompatible(onScreen);
    memory.SelectBitmap(bitmap);
    memory.FillRect({2, 2, 6, 6}, Brush::Solid(kRed));
    EXPECT_EQ(bitmap.Get()->Dirty().Bounds(), (Rect{2, 2, 6, 6}));
    // Emptied before the copy, so that any damage found afterwards could only come from BitBlt
    // marking its source.
    bitmap.Get()->TakeDirty();
    onScreen.BitBlt(10, 10, 20, 20, memory, 0, 0);
    EXPECT_TRUE(bitmap.Get()->Dirty().IsEmpty());
    EXPECT_EQ(screen.Dirty().Bounds(), (Rect{10, 10, 30, 30}));
}

// ---- The region -----------------------------------------------------------------------------

std::vector<Rect> RectsOf(const DirtyRegion& r) {
    std::vector<Rect> v(r.Rects().begin(), r.Rects().end());
    // Sorting by left edge keeps the tests independent of the region's internal order. Rectangles
    // with equal left edges would have no fixed order, so expected lists need distinct ones.
    std::sort(v.begin(), v.end(), [](const Rect& a, const Rect& b) { return a.left < b.left; });
    return v;
}

TEST(DirtyRegion, KeepsFarApartChangesApartAndJoinsNearOnes) {
    DirtyRegion r;
    r.Add({0, 0, 100, 50});      // a value tile
    r.Add({1000, 600, 1010, 900});  // a gauge strip far away
    EXPECT_EQ(RectsOf(r), (std::vector<Rect>{{0, 0, 100, 50}, {1000, 600, 1010, 900}}));
    // Its left edge equals the tile's exclusive right edge, so the two share no pixel, yet they
    // join and the tile widens to 104.
    r.Add({100, 10, 104, 14});  // touching the tile: joins it
    r.Add({20, 20, 30, 30});    // inside the tile: nothing to add
    EXPECT_EQ(RectsOf(r), (std::vector<Rect>{{0, 0, 104, 50}, {1000, 600, 1010, 900}}));
    EXPECT_EQ(r.Bounds(), (Rect{0, 0, 1010, 900}));
    r.Add({});
    EXPECT_EQ(r.Rects().size(), 2u);
}

TEST(DirtyRegion, StaysBoundedAndStillCoversEverythingAdded) {
    DirtyRegion r;
    std::vector<Rect> added;
    for (int i = 0; i < 50; ++i) {
        // The multipliers scatter small 5x3 rectangles over the plane: i = 5 gives 1985 % 1800 =
        // 185 and 1055 % 1000 = 55.
        const Rect a{(i * 397) % 1800, (i * 211) % 1000, (i * 397) % 1800 + 5,
                     (i * 211) % 1000 + 3};
        added.push_back(a);
        r.Add(a);
        // Checked after every Add, because the limit must hold at each moment and not only at the
        // end.
        ASSERT_LE(r.Rects().size(), static_cast<size_t>(DirtyRegion::kMaxRects));
    }
    for (const Rect& a : added) {
        const auto rects = r.Rects();
        // Stricter than coverage by the union: one single rectangle must contain the whole of what
        // was added.
        EXPECT_TRUE(std::any_of(rects.begin(), rects.end(), [&](const Rect& h) {
            return h.Covers(a);
        })) << a.left << ',' << a.top;
    }
    // A rectangle that swallows the others leaves only itself.
    r.Add({-10, -10, 2000, 2000});
    EXPECT_EQ(RectsOf(r), (std::vector<Rect>{{-10, -10, 2000, 2000}}));
    r.Clear();
    EXPECT_TRUE(r.IsEmpty());
}

// The generation tells an idle screen that nothing was drawn anywhere: it moves whenever a
// region starts to hold something, by an Add or a copy, and never otherwise.
TEST(DirtyRegion, GenerationMovesWhenARegionStartsToHoldSomething) {
    struct Step {
        const char* what;
        std::function<void(DirtyRegion&, DirtyRegion&)> act;
        bool moves;
    };
    // The steps share a and b, so their order matters. The copy into b moves the generation
    // because b was empty until then, and the last copy doesn't because both were cleared just
    // before.
    const Step steps[] = {
        {"an empty rectangle", [](DirtyRegion& a, DirtyRegion&) { a.Add({}); }, false},
        {"the first rectangle", [](DirtyRegion& a, DirtyRegion&) { a.Add({0, 0, 9, 9}); }, true},
        {"one inside", [](DirtyRegion& a, DirtyRegion&) { a.Add({2, 2, 4, 4}); }, false},
        {"one apart", [](DirtyRegion& a, DirtyRegion&) { a.Add({500, 0, 509, 9}); }, false},
        {"a copy of it", [](DirtyRegion& a, DirtyRegion& b) { b = a; }, true},
        {"a copy made", [](DirtyRegion& a, DirtyRegion&) { DirtyRegion c(a); }, true},
        {"cleared", [](DirtyRegion& a, DirtyRegion& b) { a.Clear(), b.Clear(); }, false},
        {"a copy of an empty one", [](DirtyRegion& a, DirtyRegion& b) { b = a; }, false},
        {"a surface written", [](DirtyRegion&, DirtyRegion&) {
             // This surface has its own region, apart from a and b, which shows that the
             // generation is shared by all regions.
             Surface s(4, 4);
             s.SetPixel(1, 1, kRed);
         }, true},
    };
    DirtyRegion a, b;
    for (const Step& step : steps) {
        const uint64_t before = DirtyRegion::Generation();
        step.act(a, b);
        // Only a change is checked, not its size, so a step may move the generation by more than
        // one.
        EXPECT_EQ(DirtyRegion::Generation() != before, step.moves) << step.what;
    }
}

TEST(DirtyRegion, RectanglesAsWideAsTheIntRangeDoNotOverflow) {
    DirtyRegion r;
    // The width is 4294967295, beyond a signed 32-bit int, and the area of both together is beyond
    // a signed 64-bit one. Row 0 lies between the two rectangles, and the bounds must span it.
    r.Add({INT32_MIN, INT32_MIN, INT32_MAX, 0});
    r.Add({INT32_MIN, 1, INT32_MAX, INT32_MAX});
    EXPECT_EQ(r.Bounds(), (Rect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}));
}

}  // namespace
}  // namespace gdi::test
