// A live screen on an offscreen surface with the engine's records as the main window's first
// paint leaves them, and helpers that read the picture back.
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

#include "acquisition/engine.h"
#include "app/process_records.h"
#include "acquisition/run_state.h"
#include "display/charts.h"
#include "display/live_screen.h"
#include "display/palette.h"
#include "display/panels.h"
#include "layout/screen_layout.h"
#include "display/tiles.h"
#include "platform/gdi/gdi.h"
#include "platform/os/numeric.h"
#include "settings/settings.h"
#include "tests/support/color_text.h"
#include "tests/support/output.h"

namespace display_test {

struct ScreenSize {
    int width, height;
};

inline std::ostream& operator<<(std::ostream& out, const ScreenSize& s) {
    return out << s.width << 'x' << s.height;
}

using testsupport::Describe;
using testsupport::OutputFolder;

// One row as text: '#' where the pixel has colour c, '.' elsewhere (x0 to x1 - 1).
inline std::string RowPattern(const gdi::Surface& s, int y, gdi::Color c, int x0, int x1) {
    std::string row;
    for (int x = x0; x < x1; ++x) row += s.Pixel(x, y) == c ? '#' : '.';
    return row;
}

inline int CountInRect(const gdi::Surface& s, const gdi::Rect& r, gdi::Color c) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) n += s.Pixel(x, y) == c;
    }
    return n;
}

// Every pixel of r (right and bottom exclusive) has colour c.
inline testing::AssertionResult AllInRect(const gdi::Surface& s, const gdi::Rect& r, gdi::Color c) {
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            if (s.Pixel(x, y) != c) {
                return testing::AssertionFailure() << "(" << x << "," << y << ") is "
                                                   << Describe(s.Pixel(x, y)) << ", want "
                                                   << Describe(c);
            }
        }
    }
    return testing::AssertionSuccess();
}

// Every pixel of r (right and bottom exclusive) is as it is in `before`.
inline testing::AssertionResult SameInRect(const gdi::Surface& s, const gdi::Surface& before,
                                           const gdi::Rect& r) {
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            if (s.Pixel(x, y) != before.Pixel(x, y)) {
                return testing::AssertionFailure() << "(" << x << "," << y << ") is "
                                                   << Describe(s.Pixel(x, y)) << ", was "
                                                   << Describe(before.Pixel(x, y));
            }
        }
    }
    return testing::AssertionSuccess();
}

inline constexpr gdi::Rect kEverywhere{INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2};

// The text as it would look drawn at (x, y) with this alignment, font and colour on `behind`:
// compared over the box the text occupies, as far as it lies `within` (a text wider than its
// box, or a tick drawn over the box's blank end).
inline testing::AssertionResult TextAt(const gdi::Surface& s, int x, int y, gdi::TextAlign align,
                                       const gdi::Font& font, gdi::Color color, gdi::Color behind,
                                       std::string_view text,
                                       const gdi::Rect& within = kEverywhere) {
    constexpr int kMargin = 4;
    gdi::Surface probe(1, 1);
    gdi::DC measure(probe);
    measure.SelectFont(font);
    const gdi::Size extent = measure.GetTextExtent(text);
    const int left = align == gdi::TextAlign::Left     ? x
                     : align == gdi::TextAlign::Right  ? x - extent.cx
                                                       : x - extent.cx / 2;
    gdi::Surface ref(extent.cx + 2 * kMargin, extent.cy + 2 * kMargin, behind);
    gdi::DC dc(ref);
    dc.SelectFont(font);
    dc.SetTextColor(color);
    dc.SetTextAlign(align);
    dc.SetBkMode(gdi::BkMode::Transparent);
    const int ox = left - kMargin, oy = y - kMargin;
    dc.TextOut(x - ox, y - oy, text);
    int ink = 0;
    for (int py = kMargin; py < kMargin + extent.cy; ++py) {
        for (int px = kMargin; px < kMargin + extent.cx; ++px) {
            if (!within.Contains(gdi::Point{px + ox, py + oy})) continue;
            const gdi::Color want = ref.Pixel(px, py), got = s.Pixel(px + ox, py + oy);
            ink += want != behind;
            if (want != got) {
                return testing::AssertionFailure()
                       << "\"" << text << "\" at (" << x << "," << y << "): pixel ("
                       << px + ox << "," << py + oy << ") is " << Describe(got) << ", want "
                       << Describe(want);
            }
        }
    }
    if (ink == 0) return testing::AssertionFailure() << "\"" << text << "\" renders no ink";
    return testing::AssertionSuccess();
}

// The records as OnInitDialog and the first paint leave them, a W x H window filled with the
// background, the tiles rendered and a LiveScreen drawing on it as the engine's screen.
class ScreenFixture : public testing::Test {
protected:
    void StartScreen(int width, int height) {
        ResetProcessRecords();
        settings = Settings::Defaults();
        ComputeScreenLayout(width, height);
        StartUpRecords();
        surface = std::make_unique<gdi::Surface>(width, height, colBackground);
        dc = std::make_unique<gdi::DC>(*surface);
        PrepareTiles(*dc);
        screen.SetDC(dc.get());
        SetScreen(&screen);
    }

    // The first paint's panels, after which strokes go to the charts.
    void FirstPaint() { ::FirstPaint(); }

    // One accepted stroke, as the analysis records it.
    void Stroke(float overtravel, int32_t speed) {
        runState.lastOvertravel = overtravel;
        RecordStroke(overtravel, speed);
    }

    void TearDown() override {
        SetScreen(nullptr);
        if (HasFailure() && surface) WritePicture();
    }

    void WritePicture(const std::string& name = "") const {
        std::string file = name;
        if (file.empty()) {
            const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
            file = std::string(info->test_suite_name()) + "-" + info->name() + ".png";
            for (char& c : file) {
                if (c == '/') c = '_';
            }
        }
        EXPECT_TRUE(surface->WritePng((OutputFolder() / file).string()));
    }

    const gdi::Surface& S() const { return *surface; }
    gdi::Color At(int x, int y) const { return surface->Pixel(x, y); }

    std::unique_ptr<gdi::Surface> surface;
    std::unique_ptr<gdi::DC> dc;
    LiveScreen screen;
};

class SizedScreen : public ScreenFixture, public testing::WithParamInterface<ScreenSize> {
protected:
    void SetUp() override { StartScreen(GetParam().width, GetParam().height); }
};

inline constexpr ScreenSize kScreens[] = {{1024, 768}, {1920, 1080}};

}  // namespace display_test
