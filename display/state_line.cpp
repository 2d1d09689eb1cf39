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

namespace {

// How the line sets its text: the box, the headline's font height and place, the colours.
struct Frame {
    gdi::Rect box;
    int pad = 0, height = 0, x = 0, y = 0;
    gdi::Color fill, text;
};

Frame FrameOf(const gdi::Rect& r, MachineState state) {
    Frame f;
    f.box = r;
    f.fill = StateLineColor(state);
    const bool dark = state == MachineState::NotMeasuring ||
                      state == MachineState::ProtectionSuspended;
    f.text = dark ? colWhite : kBlack;
    f.pad = std::max(4, r.Height() / 6);
    f.height = r.Height() - 2 * f.pad + 4;
    f.x = r.left + 2 * f.pad;
    f.y = r.top + (r.Height() - f.height) / 2;
    return f;
}

// What the detail may draw on: what still does not fit stays in the box.
gdi::Rect DetailClip(const Frame& f, int detailX, int reservedRight) {
    return {detailX, f.box.top + 1, f.box.right - f.pad - reservedRight, f.box.bottom - 1};
}

// Where the detail's text goes: its font and its rectangle.
struct DetailPlace {
    bool shown = false;
    gdi::Font font;
    gdi::Rect text;
};

DetailPlace PlaceDetail(gdi::DC& dc, const Frame& f, const std::string& detail, int detailX,
                        int reservedRight) {
    const gdi::Rect& r = f.box;
    const int room = r.right - f.pad - reservedRight - detailX;
    if (detail.empty() || room < 20) return {};
    DetailPlace p;
    p.shown = true;
    // The smallest font is taken whatever the width.
    p.font = DetailFont(dc, detail, room, f.height * 3 / 4);
    const gdi::Font previous = dc.SelectFont(p.font);
    const gdi::Size extent = dc.GetTextExtent(detail);
    dc.SelectFont(previous);
    const int y = f.y + (f.height - extent.cy) / 2 + 1;
    p.text = {detailX, y, detailX + extent.cx, y + extent.cy};
    return p;
}

void DrawDetail(gdi::DC& dc, const DetailPlace& p, const std::string& detail,
                const gdi::Rect& clip) {
    dc.IntersectClipRect(clip);
    dc.SelectFont(p.font);
    dc.TextOut(p.text.left, p.text.top, detail);
}

void SelectText(gdi::DC& dc, const Frame& f) {
    dc.SetTextColor(f.text);
    dc.SetBkMode(gdi::BkMode::Transparent);
    dc.SetTextAlign(gdi::TextAlign::Left);
}

}  // namespace

StateLineShown DrawStateLine(gdi::DC& dc, const StateLineText& line, int reservedRight) {
    const gdi::Rect r = StateLineRect();
    if (r.Width() < 40 || r.Height() < 12) return {};
    const gdi::SavedDC saved(dc);
    const Frame f = FrameOf(r, line.state);
    dc.SelectPen(penFrame);
    dc.SelectBrush(gdi::Brush::Solid(f.fill));
    dc.Rectangle(r.left, r.top, r.right, r.bottom);

    SelectText(dc, f);
    dc.SelectFont(gdi::Font::Create(gdi::FontSpec{"Arial", f.height, gdi::FW_BOLD}));
    dc.TextOut(f.x, f.y, line.headline);
    StateLineShown shown{line.state, line.headline, r, reservedRight, 0, {}};
    shown.detailX = f.x + dc.GetTextExtent(line.headline).cx + 3 * f.pad;
    const DetailPlace p = PlaceDetail(dc, f, line.detail, shown.detailX, reservedRight);
    if (p.shown) {
        DrawDetail(dc, p, line.detail, DetailClip(f, shown.detailX, reservedRight));
        shown.detailText = p.text;
    }
    return shown;
}

StateLineShown UpdateStateLine(gdi::DC& dc, const StateLineShown& shown,
                               const StateLineText& line, int reservedRight) {
    const gdi::Rect r = StateLineRect();
    if (shown.state != line.state || shown.headline != line.headline || shown.box != r ||
        shown.reservedRight != reservedRight || r.Width() < 40 || r.Height() < 12) {
        return DrawStateLine(dc, line, reservedRight);
    }
    // Only the detail changed: the box's fill goes back over the old text and the new text is
    // drawn, which leaves every pixel as a whole drawing would. The old and the new text's
    // rectangles are widened by the font's height for glyphs that reach past their advance.
    const gdi::SavedDC saved(dc);
    const Frame f = FrameOf(r, line.state);
    const DetailPlace p = PlaceDetail(dc, f, line.detail, shown.detailX, reservedRight);
    const gdi::Rect clip = DetailClip(f, shown.detailX, reservedRight);
    const int inked = std::max(shown.detailText.right, p.shown ? p.text.right : 0);
    const gdi::Rect area{clip.left, clip.top, std::min(clip.right, inked + f.height), clip.bottom};
    StateLineShown now = shown;
    now.detailText = {};
    if (area.left >= area.right) return now;
    dc.FillRect(area, gdi::Brush::Solid(f.fill));
    if (p.shown) {
        SelectText(dc, f);
        DrawDetail(dc, p, line.detail, area);
        now.detailText = p.text;
    }
    return now;
}
