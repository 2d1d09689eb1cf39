/*
 * Paints the demo picture from fixed coordinates, most of them taken from compose.h. Compose sets
 * up the DC and calls the drawing functions in an order that matters: the panel and its green band
 * come first, the grid goes over them, and the trace over both. The functions share the one DC and
 * leave their pen, brush, font and alignment selected, so each one selects what it needs. Where a
 * clip or background mode must not reach the next function, a SavedDC puts it back.
 */
#include "tools/gdi-demo/compose.h"

#include <cmath>
#include <string>
#include <vector>

#include "platform/os/numeric.h"

namespace gdidemo {
namespace {

using gdi::Brush;
using gdi::DC;
using gdi::Font;
using gdi::FontSpec;
using gdi::Pen;
using gdi::TextAlign;

void DrawChart(DC& dc) {
    const gdi::Rect& c = kChart;
    dc.SelectPen(Pen::Solid(1, kFrame));
    dc.SelectBrush(Brush::Solid(kPanel));
    dc.Rectangle(c.left, c.top, c.right, c.bottom);
    dc.SelectPen(Pen::Null());
    dc.SelectBrush(Brush::Solid(kGood));
    // With the null pen a rectangle comes out one pixel short on the right and at the bottom; the
    // added 1 makes the fill match kSpecBand.
    dc.Rectangle(kSpecBand.left, kSpecBand.top, kSpecBand.right + 1, kSpecBand.bottom + 1);
}

// Ticks and numbers on the left, dotted grid lines across, stroke numbers below.
void DrawAxes(DC& dc) {
    const gdi::Rect& c = kChart;
    const Pen tick = Pen::Solid(1, kAxis), grid = Pen::Dotted(kAxis);
    dc.SetTextColor(kAxis);
    dc.SelectFont(Font::System());
    // With the bottom at 290 and steps of 40, lines fall at 250, 210, 170, 130 and 90 for 10 to
    // 50; the next, 50, is above the top.
    for (int y = c.bottom - kGridStep, value = 10; y > c.top; y -= kGridStep, value += 10) {
        dc.SelectPen(tick);
        dc.MoveTo(c.left - 3, y);
        dc.LineTo(c.left - 7, y);
        dc.SelectPen(grid);
        dc.MoveTo(c.left, y);
        dc.LineTo(c.right, y);
        dc.SetTextAlign(TextAlign::Right);
        // Text hangs down from its y, so it is raised by 7 to sit level with the tick.
        dc.TextOut(c.left - 9, y - 7, std::to_string(value));
    }
    dc.SetTextAlign(TextAlign::Center);
    for (int x = c.left + kGridStep, n = 5; x < c.right; x += kGridStep, n += 5) {
        dc.SelectPen(grid);
        dc.MoveTo(x, c.bottom - 6);
        dc.LineTo(x, c.top);
        // Lines stand for 5, 10 and so on to 45, but just the even tens get a number, which leaves
        // room between them.
        if (n % 10 == 0) dc.TextOut(x, c.bottom + 7, std::to_string(n));
    }
}

// A damped wave, clipped to the inside of the chart frame.
void DrawTrace(DC& dc) {
    const gdi::Rect& c = kChart;
    // Restores the clip on return; otherwise the titles, which lie outside the frame, would be cut
    // away.
    gdi::SavedDC saved(dc);
    dc.IntersectClipRect(gdi::Rect{c.left + 1, c.top + 1, c.right - 1, c.bottom - 1});
    std::vector<gdi::Point> points;
    for (int x = c.left; x <= c.right; x += 6) {
        const double t = (x - c.left) / 40.0;
        // y grows downwards, so the minus makes the first swing go up. At x = 108, t is 1.2 and y
        // is about 85, near the top at 70; the wave then settles towards 200.
        const double y = 200.0 - 140.0 * std::exp(-t / 6.0) * std::sin(t * 1.3);
        points.push_back(gdi::Point{x, num::TruncToInt(y)});
    }
    dc.SelectPen(Pen::Solid(1, kTrace));
    dc.Polyline(points);
}

void DrawTitles(DC& dc) {
    const gdi::Rect& c = kChart;
    dc.SelectFont(Font::System());
    dc.SetTextColor(kFrame);
    dc.SetTextAlign(TextAlign::Center);
    dc.TextOut((c.left + c.right) / 2, c.top - 21, "Dome Overtravel");
    dc.SetTextColor(kAxis);
    dc.SetTextAlign(TextAlign::Left);
    dc.TextOut(c.left + 2, c.bottom + 25, "Units:  0.001 inch");
    dc.SetTextAlign(TextAlign::Center);
    dc.TextOut((c.left + c.right) / 2, c.bottom + 25, "Stroke");
}

// One label per face and alignment, with its reference point marked by a small red cross.
void DrawFontSamples(DC& dc) {
    struct Sample {
        FontSpec params;
        bool system;
        TextAlign align;
        int x, y;
        const char* text;
    };
    const Sample samples[] = {
        {{"Arial", 20, gdi::FW_NORMAL}, false, TextAlign::Left, 462, 40, "Arial 20 left"},
        {{"Arial", 20, 500, false, true}, false, TextAlign::Center, 545, 75, "Underlined 500"},
        {{"MS Sans Serif", 14, gdi::FW_LIGHT}, false, TextAlign::Center, 545, 110,
         "MS Sans Serif 14 centre"},
        {{}, true, TextAlign::Right, 630, 140, "System right"},
        {{"Arial", 25, gdi::FW_BOLD}, false, TextAlign::Right, 630, 175, "Bold 25"},
    };
    for (const Sample& s : samples) {
        // The system sample leaves its FontSpec empty because it is not looked at when system is
        // set.
        dc.SelectFont(s.system ? Font::System() : Font::Create(s.params));
        dc.SetTextColor(kValueText);
        dc.SetTextAlign(s.align);
        dc.TextOut(s.x, s.y, s.text);
        dc.SelectPen(Pen::Solid(1, kAlarm));
        dc.MoveTo(s.x - 3, s.y);
        // A line leaves out its end point, so going from -3 to +4 gives seven pixels centred on
        // the reference point.
        dc.LineTo(s.x + 4, s.y);
        dc.MoveTo(s.x, s.y - 3);
        dc.LineTo(s.x, s.y + 4);
    }
    // Keeps the opaque mode and the white background from reaching the value box, which is drawn
    // later with the same DC.
    gdi::SavedDC saved(dc);
    dc.SelectFont(Font::System());
    dc.SetBkMode(gdi::BkMode::Opaque);
    dc.SetBkColor(kWhite);
    dc.SetTextColor(kFrame);
    dc.SetTextAlign(TextAlign::Left);
    dc.TextOut(462, 210, "Opaque background");
}

// Renders a status word into a bitmap through a memory DC, as the tiles are made.
gdi::Bitmap RenderTile(const DC& screen, const char* word, gdi::Color fill, gdi::Color text) {
    DC mem = DC::CreateCompatible(screen);
    gdi::Bitmap tile = gdi::Bitmap::Create(kTileSize.cx, kTileSize.cy);
    mem.SelectBitmap(tile);
    mem.SelectPen(Pen::Solid(1, kFrame));
    mem.SelectBrush(Brush::Solid(fill));
    mem.Rectangle(0, 0, kTileSize.cx, kTileSize.cy);
    mem.SetTextColor(text);
    mem.SetTextAlign(TextAlign::Center);
    mem.TextOut(kTileSize.cx / 2, kTileSize.cy / 2 - 8, word);
    return tile;
}

void DrawTiles(DC& dc) {
    DC mem = DC::CreateCompatible(dc);
    mem.SelectBitmap(RenderTile(dc, "Over Spec", kAlarm, kWhite));
    // Copied before the second tile is selected, since that replaces the first in the memory DC.
    dc.BitBlt(kOverSpecTile.x, kOverSpecTile.y, kTileSize.cx, kTileSize.cy, mem, 0, 0);
    mem.SelectBitmap(RenderTile(dc, "In Spec", kGood, kFrame));
    dc.BitBlt(kInSpecTile.x, kInSpecTile.y, kTileSize.cx, kTileSize.cy, mem, 0, 0);
}

void DrawValueBox(DC& dc) {
    const gdi::Rect& v = kValueBox;
    dc.SelectPen(Pen::Solid(1, kFrame));
    dc.SelectBrush(Brush::Solid(kPanel));
    dc.Rectangle(v.left, v.top, v.right, v.bottom);
    dc.SelectFont(Font::Create(FontSpec{"Arial", kHeight / 16}));
    dc.SetTextColor(kValueText);
    dc.SetTextAlign(TextAlign::Center);
    // The font is 400 / 16 = 25 high; going up 400 / 32 = 12 from the middle of the box centres
    // the line.
    dc.TextOut((v.left + v.right) / 2, (v.top + v.bottom) / 2 - kHeight / 32, "42 thou");
}

}  // namespace

void Compose(DC& dc) {
    gdi::SavedDC saved(dc);
    // Text then leaves the panel and grid visible between its strokes.
    dc.SetBkMode(gdi::BkMode::Transparent);
    dc.FillRect(gdi::Rect{0, 0, kWidth, kHeight}, Brush::Solid(kBackground));
    dc.SelectPen(Pen::Solid(2, kFrame));
    dc.MoveTo(446, 0);
    dc.LineTo(446, kHeight);
    DrawChart(dc);
    DrawAxes(dc);
    DrawTrace(dc);
    DrawTitles(dc);
    DrawFontSamples(dc);
    DrawTiles(dc);
    DrawValueBox(dc);
}

}  // namespace gdidemo
