// The demo picture, checked at chosen points and written out for anyone to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/gdi/gdi.h"
#include "tests/gdi/pixels.h"
#include "tools/gdi-demo/compose.h"
#include "tests/support/output.h"

namespace gdi::test {
namespace {

using namespace gdidemo;

using testsupport::OutputFolder;

// The picture is composed once and shared by all the tests here, which therefore must only read
// it; drawing into it would make results depend on test order.
class ComposedPicture : public testing::Test {
protected:
    static void SetUpTestSuite() {
        picture = new Surface(kWidth, kHeight);
        DC dc(*picture);
        Compose(dc);
        const std::filesystem::path folder = OutputFolder();
        // The error is dropped because a folder that can't be made shows up in the next line, when
        // the PNG fails to write.
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        EXPECT_TRUE(picture->WritePng((folder / "gdi-composed.png").string()));
    }
    static void TearDownTestSuite() {
        delete picture;
        picture = nullptr;
    }
    static Surface* picture;
};

Surface* ComposedPicture::picture = nullptr;

TEST_F(ComposedPicture, PanelFrameAndBackground) {
    const Surface& p = *picture;
    const Rect& c = kChart;
    EXPECT_EQ(p.Pixel(2, 2), kBackground);
    EXPECT_EQ(p.Pixel(c.left, c.top), kFrame);
    EXPECT_EQ(p.Pixel(c.right - 1, c.bottom - 1), kFrame);
    // Right and bottom are exclusive, so the frame's last column is right - 1 and the column at
    // right is background already.
    EXPECT_EQ(p.Pixel(c.right, c.bottom - 1), kBackground);
    EXPECT_EQ(p.Pixel(c.left - 1, c.top + 3), kBackground);
    EXPECT_EQ(p.Pixel(c.left + 3, c.top + 3), kPanel);
    EXPECT_EQ(p.Pixel(c.right - 2, kSpecBand.top + 3), kGood);
    // The 2-pixel separator covers the column before its x as well.
    EXPECT_EQ(RowPattern(p, 5, kFrame, 444, 448), ".##.");
}

TEST_F(ComposedPicture, GridIsDotted) {
    const Rect& c = kChart;
    const int y = c.bottom - kGridStep;
    // Dots run three on, three off, counted from c.left. Reading starts one pixel later, so the
    // first dot shows two of its three pixels, and the twelve columns end on the first pixel of
    // the third dot.
    const std::string row = RowPattern(*picture, y, kAxis, c.left + 1, c.left + 13);
    EXPECT_EQ(row, "##...###...#");
    EXPECT_EQ(picture->Pixel(c.left - 5, y), kAxis);  // the solid tick
}

TEST_F(ComposedPicture, TilesAndText) {
    const Surface& p = *picture;
    EXPECT_EQ(p.Pixel(kOverSpecTile.x, kOverSpecTile.y), kFrame);
    EXPECT_EQ(p.Pixel(kOverSpecTile.x + 2, kOverSpecTile.y + 2), kAlarm);
    // Three pixels in from the right edge is still tile fill, while the column at x + cx is the
    // first one outside.
    EXPECT_EQ(p.Pixel(kInSpecTile.x + kTileSize.cx - 3, kInSpecTile.y + 2), kGood);
    EXPECT_EQ(p.Pixel(kInSpecTile.x + kTileSize.cx, kInSpecTile.y + 2), kBackground);
    // The words were drawn into the tiles before the copies.
    int white = 0;
    for (int x = kOverSpecTile.x; x < kOverSpecTile.x + kTileSize.cx; ++x) {
        for (int y = kOverSpecTile.y; y < kOverSpecTile.y + kTileSize.cy; ++y) {
            white += p.Pixel(x, y) == kWhite;
        }
    }
    // A loose lower bound shows that the words are there without fixing the exact shape of the
    // glyphs.
    EXPECT_GT(white, 40);
    EXPECT_GT(CountColor(p, kValueText), 200);
}

}  // namespace
}  // namespace gdi::test
