// The screen shown in a window of another size: where it lands, which pixels a change
// reaches, and where a pointer points.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/backend/screen_fit.h"
#include "tests/support/param_name.h"

namespace {

using backend::ScreenFit;

// One expected placement: where in the window the screen lands, as left, top, right and bottom.
// For 1920 x 1080 in 1920 x 1050 the height limits the scale, the width becomes 1920 * 1050 / 1080
// = 1866 whole columns, and the 54 left over split into 27 on each side.
struct PlaceCase {
    gdi::Size screen, window;
    gdi::Rect placed;
};

class FitPlacement : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(FitPlacement, KeepsTheProportionsInTheMiddle) {
    const PlaceCase c = GetParam();
    const ScreenFit fit(c.screen, c.window);
    EXPECT_EQ(fit.Placed(), c.placed);
    // Only equal sizes count as the identity; having the same proportions, as 800 x 600 in 1600 x
    // 1200 has, is not enough.
    EXPECT_EQ(fit.Identity(), c.screen == c.window);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitPlacement,
    ::testing::Values(PlaceCase{{1024, 768}, {1024, 768}, {0, 0, 1024, 768}},
                      // A desktop whose title bar takes 30 rows: bars left and right.
                      PlaceCase{{1920, 1080}, {1920, 1050}, {27, 0, 1893, 1050}},
                      PlaceCase{{1024, 768}, {2048, 768}, {512, 0, 1536, 768}},
                      PlaceCase{{1024, 768}, {1024, 1000}, {0, 116, 1024, 884}},
                      PlaceCase{{800, 600}, {1600, 1200}, {0, 0, 1600, 1200}}),
    [](const auto& row) {
        // GoogleTest needs distinct case names, and 1024 x 768 occurs with three windows, so both
        // sizes go into the name.
        return testsupport::Name(testsupport::SizeText(row.param.screen), "in", testsupport::SizeText(row.param.window));
    });

// A screen whose every pixel holds its own coordinates, so that a window pixel names the
// screen pixel it shows.
gdi::Surface Numbered(gdi::Size s) {
    gdi::Surface screen(s.cx, s.cy);
    // Row and column share one value, so (5, 3) holds 3 << 12 | 5 = 12293. Values stay distinct
    // only while the width is at most 4096.
    for (int y = 0; y < s.cy; ++y)
        for (int x = 0; x < s.cx; ++x) screen.Row(y)[x] = static_cast<uint32_t>(y << 12 | x);
    return screen;
}

// Renders the full screen into a fresh window buffer. Pixels outside the placed area keep the fill
// value, which no pixel of a 320-wide numbered screen holds, so a spot the copy missed cannot pass
// for a shown one.
std::vector<uint32_t> WholeWindow(const ScreenFit& fit, const gdi::Surface& screen) {
    const gdi::Size w = fit.Window();
    std::vector<uint32_t> window(static_cast<size_t>(w.cx) * w.cy, 0xdead);
    const gdi::Rect all = fit.WindowRectOf({0, 0, fit.Screen().cx, fit.Screen().cy});
    EXPECT_EQ(all, fit.Placed());
    // The destination is the address of the rectangle's top-left pixel, while the stride stays the
    // whole window's width in pixels.
    fit.Copy(screen, all, window.data() + all.top * w.cx + all.left, w.cx);
    return window;
}

class FitSizes : public ::testing::TestWithParam<std::pair<gdi::Size, gdi::Size>> {};

TEST_P(FitSizes, APointerPointsAtThePixelItSees) {
    const auto [screenSize, windowSize] = GetParam();
    const ScreenFit fit(screenSize, windowSize);
    const std::vector<uint32_t> window = WholeWindow(fit, Numbered(screenSize));
    const gdi::Rect placed = fit.Placed();
    for (int y = placed.top; y < placed.bottom; ++y) {
        for (int x = placed.left; x < placed.right; ++x) {
            const uint32_t shown = window[static_cast<size_t>(y) * windowSize.cx + x];
            const gdi::Point p = fit.ScreenPointOf({x, y});
            // Drawing and pointer mapping must round alike, or a click near a pixel's edge would
            // hit its neighbour. The assertion ends the test at the first mismatch instead of
            // reporting thousands.
            ASSERT_EQ(shown, static_cast<uint32_t>(p.y << 12 | p.x)) << x << "," << y;
        }
    }
    // Over the bars the pointer lies beyond the screen's edges, not on them.
    if (placed.left > 0) {
        EXPECT_LT(fit.ScreenPointOf({0, placed.top}).x, 0);
    }
    if (placed.top > 0) {
        EXPECT_LT(fit.ScreenPointOf({placed.left, 0}).y, 0);
    }
}

// Copying only the window pixels of each changed rectangle leaves the picture a copy of the
// whole screen gives.
TEST_P(FitSizes, ChangedRectanglesAloneGiveTheWholePicture) {
    const auto [screenSize, windowSize] = GetParam();
    const ScreenFit fit(screenSize, windowSize);
    gdi::Surface screen = Numbered(screenSize);
    std::vector<uint32_t> window = WholeWindow(fit, screen);
    // A fixed seed repeats the same changes on each run.
    std::mt19937 random(21);
    for (int change = 0; change < 200; ++change) {
        const int l = static_cast<int>(random() % screenSize.cx);
        const int t = static_cast<int>(random() % screenSize.cy);
        // Sides are 1 to 40 pixels long, so a rectangle may stick out past the right or bottom
        // edge.
        const gdi::Rect r{l, t, l + 1 + static_cast<int>(random() % 40),
                          t + 1 + static_cast<int>(random() % 40)};
        const auto colour = static_cast<uint32_t>(random() & 0xffffff);
        const gdi::Rect clipped = r.Intersect({0, 0, screenSize.cx, screenSize.cy});
        for (int y = clipped.top; y < clipped.bottom; ++y)
            for (int x = clipped.left; x < clipped.right; ++x) screen.Row(y)[x] = colour;
        // The unclipped rectangle goes in on purpose: the result is written to directly, so it
        // must already be confined to the window.
        const gdi::Rect w = fit.WindowRectOf(r);
        // In a shrunken window a small change can fall between the sampled pixels: at 97 columns
        // for 320, about two screen columns in three are not shown.
        if (!w.IsEmpty()) {
            fit.Copy(screen, w, window.data() + w.top * windowSize.cx + w.left, windowSize.cx);
        }
    }
    // The bars are compared too, so a partial copy that strayed into them fails here.
    ASSERT_EQ(window, WholeWindow(fit, screen));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FitSizes,
    ::testing::Values(std::pair<gdi::Size, gdi::Size>{{320, 240}, {320, 240}},
                      std::pair<gdi::Size, gdi::Size>{{320, 240}, {301, 215}},
                      std::pair<gdi::Size, gdi::Size>{{320, 240}, {333, 250}},
                      std::pair<gdi::Size, gdi::Size>{{320, 240}, {700, 240}},
                      std::pair<gdi::Size, gdi::Size>{{320, 240}, {97, 300}}),
    [](const auto& row) {
        return testsupport::Name(testsupport::SizeText(row.param.first), "in", testsupport::SizeText(row.param.second));
    });

}  // namespace
