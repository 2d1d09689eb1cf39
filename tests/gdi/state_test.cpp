// Selected objects, the clip, and saving and restoring a DC's state.
#include <gtest/gtest.h>

#include "platform/gdi/gdi.h"
#include "tests/gdi/pixels.h"

namespace gdi::test {
namespace {

TEST(Select, ReturnsThePreviousObject) {
    Surface surface(4, 4);
    DC dc(surface);
    const Pen red = Pen::Solid(2, kRed);
    const Brush blue = Brush::Solid(kBlue);
    const Font arial = Font::Create(FontSpec{"Arial", 20, FW_BOLD});
    const Pen oldPen = dc.SelectPen(red);
    const Brush oldBrush = dc.SelectBrush(blue);
    const Font oldFont = dc.SelectFont(arial);
    // Putting the old object back hands out the one selected before it, so this line shows both
    // that the first call took effect and that the return value is the object replaced.
    EXPECT_EQ(dc.SelectPen(oldPen), red);
    EXPECT_EQ(dc.SelectBrush(oldBrush), blue);
    EXPECT_EQ(dc.SelectFont(oldFont), arial);
    EXPECT_TRUE(dc.CurrentFont().IsSystem());
}

TEST(Clip, NeverReachesBeyondTheSurface) {
    Surface surface(20, 10, kWhite);
    DC dc(surface);
    EXPECT_EQ(dc.ClipRect(), (Rect{0, 0, 20, 10}));
    // Cut to the surface on each side: left -5 becomes 0 and right 100 becomes 20, while 2 and 8
    // already lie inside.
    dc.SetClipRect(Rect{-5, 2, 100, 8});
    EXPECT_EQ(dc.ClipRect(), (Rect{0, 2, 20, 8}));
    // Narrows the current clip, unlike SetClipRect: the larger of the lefts and tops (4 and 2),
    // the smaller of the rights and bottoms (12 and 6).
    dc.IntersectClipRect(Rect{4, -10, 12, 6});
    EXPECT_EQ(dc.ClipRect(), (Rect{4, 2, 12, 6}));
    dc.FillRect(Rect{0, 0, 20, 10}, Brush::Solid(kRed));
    EXPECT_EQ(InkBounds(surface, kWhite), (Rect{4, 2, 12, 6}));
    dc.ResetClip();
    EXPECT_EQ(dc.ClipRect(), (Rect{0, 0, 20, 10}));
}

TEST(Clip, PixelsOutsideTheClipAreLeftAlone) {
    Surface surface(10, 10, kWhite);
    DC dc(surface);
    dc.SetClipRect(Rect{2, 2, 5, 5});
    dc.SetPixel(1, 1, kRed);
    dc.SetPixel(2, 2, kRed);
    // Outside the surface in both directions; the write is dropped, and the count of one below
    // includes this call.
    dc.SetPixel(-1, 100, kRed);
    EXPECT_EQ(CountColor(surface, kRed), 1);
    EXPECT_EQ(dc.GetPixel(2, 2), kRed);
    // The surface is white, so black here is the fixed answer for a point that has no pixel.
    EXPECT_EQ(dc.GetPixel(-1, 3), kBlack);  // outside the surface
}

// Everything one SaveDC keeps, set to something other than the defaults.
void ChangeEverything(DC& dc) {
    dc.SelectPen(Pen::Dotted(kRed));
    dc.SelectBrush(Brush::Null());
    dc.SelectFont(Font::Create(FontSpec{"Arial", 30}));
    dc.SetTextColor(kGreen);
    dc.SetBkColor(kRed);
    dc.SetBkMode(BkMode::Opaque);
    dc.SetTextAlign(TextAlign::Right);
    dc.SetClipRect(Rect{1, 1, 3, 3});
    // One window unit to three viewport units, so the point (10, 10) that Take converts no longer
    // maps to itself.
    dc.SetMapMode(MapMode::Isotropic);
    dc.SetWindowExt(1, 1);
    dc.SetViewportExt(3, 3);
    dc.MoveTo(7, 8);
}

// What Take can read back from a DC, compared field by field. Background colour and mode are not
// among the fields, so a test that cares about them has to draw something.
struct Snapshot {
    Pen pen;
    Brush brush;
    Font font;
    Color textColor;
    TextAlign align;
    Rect clip;
    // Where logical (10, 10) lands on the device; it stands for the map mode and both extents
    // together.
    Point mapped;
    Point position;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

Snapshot Take(DC& dc) {
    // The values must follow the order of the fields. The last two are both points, so swapping
    // them would still compile.
    return Snapshot{dc.CurrentPen(), dc.CurrentBrush(),   dc.CurrentFont(),  dc.TextColor(),
                    dc.GetTextAlign(), dc.ClipRect(), dc.LPtoDP({10, 10}), dc.CurrentPosition()};
}

TEST(SaveDC, RestoreBringsBackEverything) {
    Surface surface(10, 10, kWhite);
    DC dc(surface);
    const Snapshot before = Take(dc);
    const int id = dc.SaveDC();
    ChangeEverything(dc);
    // Shows only that something changed, not that every field did: a new field in Snapshot needs
    // its own change in ChangeEverything, or its restoring goes untested.
    EXPECT_NE(Take(dc), before);
    dc.RestoreDC(id);
    EXPECT_EQ(Take(dc), before);
    // The background settings came back too: an opaque red cell would show behind the text.
    dc.TextOut(0, 0, "x");
    EXPECT_EQ(surface.Pixel(0, 0), kWhite);
}

TEST(SaveDC, NestedStatesAndRelativeIds) {
    Surface surface(10, 10);
    DC dc(surface);
    // The id is the depth of the stack after the save, counted from 1. Each state holds the colour
    // in force when it was saved: 1 black, 2 red, 3 green.
    EXPECT_EQ(dc.SaveDC(), 1);
    dc.SetTextColor(kRed);
    EXPECT_EQ(dc.SaveDC(), 2);
    dc.SetTextColor(kGreen);
    EXPECT_EQ(dc.SaveDC(), 3);
    dc.SetTextColor(kBlue);
    dc.RestoreDC(-1);  // the newest: state 3
    EXPECT_EQ(dc.TextColor(), kGreen);
    dc.RestoreDC(1);   // drops state 2 as well
    EXPECT_EQ(dc.TextColor(), kBlack);
    // Restoring state 1 took it off the stack too, so numbering begins again.
    EXPECT_EQ(dc.SaveDC(), 1);
}

// Restoring a state that is not on the stack is a programmer error: the saves and restores do
// not pair up, and going on would draw with a wrong clip.
TEST(SaveDCDeathTest, AnUnbalancedRestoreStops) {
    Surface surface(10, 10);
    DC dc(surface);
    // The statement runs in a child process, so whatever it does to dc is lost and the stack here
    // stays as it was for the next check.
    EXPECT_DEATH(dc.RestoreDC(-1), "RestoreDC");  // nothing saved
    dc.SaveDC();
    // With one state saved only 1 and -1 name it; 2, 0 and -2 all fall outside the stack.
    EXPECT_DEATH(dc.RestoreDC(2), "RestoreDC");   // not saved yet
    EXPECT_DEATH(dc.RestoreDC(0), "RestoreDC");
    EXPECT_DEATH(dc.RestoreDC(-2), "RestoreDC");
    dc.RestoreDC(1);
    EXPECT_DEATH(dc.RestoreDC(1), "RestoreDC");   // already restored
}

TEST(SavedDC, GuardRestoresAtTheEndOfItsScope) {
    Surface surface(10, 10);
    DC dc(surface);
    const Snapshot before = Take(dc);
    {
        SavedDC guard(dc);
        ChangeEverything(dc);
        {
            SavedDC inner(dc);
            dc.SetTextColor(kWhite);
        }
        // The inner guard has undone the white, back to the green that ChangeEverything set and
        // not to the colour before the outer guard.
        EXPECT_EQ(dc.TextColor(), kGreen);
    }
    EXPECT_EQ(Take(dc), before);
}

TEST(SavedDC, RestoreAfterABitmapChangeKeepsTheClipInside) {
    DC dc(Bitmap::Create(50, 50));
    {
        SavedDC guard(dc);
        // The saved clip covers 50 by 50 pixels. When the guard puts it back the target is only 10
        // by 10, so restoring has to cut the clip again or drawing could run past the bitmap.
        dc.SelectBitmap(Bitmap::Create(10, 10));
    }
    EXPECT_EQ(dc.ClipRect(), (Rect{0, 0, 10, 10}));
}

TEST(DC, MovesKeepTheirTarget) {
    Surface surface(6, 6, kWhite);
    DC first(surface);
    first.SelectBrush(Brush::Solid(kRed));
    DC second(std::move(first));
    EXPECT_EQ(second.Target(), &surface);
    // The brush comes from the moved DC itself: four red pixels show that the selected objects
    // travelled along with the target.
    second.FillRect(Rect{0, 0, 2, 2}, second.CurrentBrush());
    EXPECT_EQ(CountColor(surface, kRed), 4);
}

}  // namespace
}  // namespace gdi::test
