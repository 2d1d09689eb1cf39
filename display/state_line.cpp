#include "display/state_line.h"

#include <algorithm>
#include <string>

#include "display/palette.h"
#include "display/panels.h"
#include "layout/screen_layout.h"

namespace {

constexpr gdi::Color kBlack{0, 0, 0};

// Fitting a font costs a font per height tried; the detail changes with every stroke but
// rarely its width, so the last fit is tried first.
struct DetailFit {
    int width = 0;
    int height = 0;
    gdi::Font font;
};

gdi::Font DetailFont(gdi::DC& dc, const std::string& text, int width, int height) {
    static DetailFit last;
    if (last.width == width && last.height == height) {
        const gdi::Font previous = dc.SelectFont(last.font);
        const bool fits = dc.GetTextExtent(text).cx <= width;
        dc.SelectFont(previous);
        if (fits) return last.font;
    }
    const gdi::Font full = gdi::Font::Create(gdi::FontSpec{"Arial", height, gdi::FW_NORMAL});
    last = DetailFit{width, height, FontToFit(dc, full, text, width)};
    return last.font;
}

}  // namespace

gdi::Rect StateLineRect() {
    const int W = screenLayout.screenWidth, H = screenLayout.screenHeight;
    return gdi::Rect{Frac(0.01, W), PressAgainClearRect().bottom + 2, Frac(0.79, W), H - 3};
}

gdi::Color StateLineColor(MachineState state) {
    switch (state) {
        case MachineState::Measuring: return colGood;
        case MachineState::PressStopped: return gdi::Color{255, 150, 0};
        case MachineState::ProtectionSuspended: return gdi::Color{200, 0, 200};
        case MachineState::NotMeasuring: break;
    }
    return colAlarm;
}

void DrawStateLine(gdi::DC& dc, const StateLineText& line, int reservedRight) {
    const gdi::Rect r = StateLineRect();
    if (r.Width() < 40 || r.Height() < 12) return;
    const gdi::SavedDC saved(dc);
    const gdi::Color fill = StateLineColor(line.state);
    dc.SelectPen(penFrame);
    dc.SelectBrush(gdi::Brush::Solid(fill));
    dc.Rectangle(r.left, r.top, r.right, r.bottom);

    const bool dark = line.state == MachineState::NotMeasuring ||
                      line.state == MachineState::ProtectionSuspended;
    dc.SetTextColor(dark ? colWhite : kBlack);
    dc.SetBkMode(gdi::BkMode::Transparent);
    dc.SetTextAlign(gdi::TextAlign::Left);
    const int pad = std::max(4, r.Height() / 6);
    const int height = r.Height() - 2 * pad + 4;
    dc.SelectFont(gdi::Font::Create(gdi::FontSpec{"Arial", height, gdi::FW_BOLD}));
    const int x = r.left + 2 * pad;
    const int y = r.top + (r.Height() - height) / 2;
    dc.TextOut(x, y, line.headline);
    const int detailX = x + dc.GetTextExtent(line.headline).cx + 3 * pad;
    const int room = r.right - pad - reservedRight - detailX;
    if (line.detail.empty() || room < 20) return;
    const int detailHeight = height * 3 / 4;
    // The smallest font is taken whatever the width: what still does not fit stays in the box.
    dc.IntersectClipRect(
        gdi::Rect{detailX, r.top + 1, r.right - pad - reservedRight, r.bottom - 1});
    dc.SelectFont(DetailFont(dc, line.detail, room, detailHeight));
    const int detailY = y + (height - dc.GetTextExtent(line.detail).cy) / 2 + 1;
    dc.TextOut(detailX, detailY, line.detail);
}
