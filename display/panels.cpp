/*
 * Paints the fixed picture around the live data: frames, coloured bands, captions, the gauge
 * scale, the protection banner and the press-again message. Positions come from screenLayout and
 * the band rows from panelState, so both must be up to date before a call. DrawPanels builds the
 * picture from back to front, and ClearCharts repeats only the part around the two charts. What is
 * drawn and later erased on its own has matching geometry in both routines, so the two must change
 * together.
 */
#include "display/panels.h"

#include <cstdio>

#include "acquisition/run_state.h"
#include "display/charts.h"
#include "display/draw_steps.h"
#include "display/palette.h"
#include "layout/screen_layout.h"
#include "platform/os/numeric.h"
#include "settings/settings.h"

namespace {

// Unlike Segment, this draws with whatever pen is selected, so the caller must select one first.
void Line(gdi::DC& dc, int x0, int y0, int x1, int y1) {
    dc.MoveTo(x0, y0);
    dc.LineTo(x1, y1);
}

void FillSpecBand(gdi::DC& dc) {
    const ChartRect& c = screenLayout.overtravelChart;
    // The null-pen fill stops two short of r and b. It thus covers columns c.left - 1 to c.left +
    // c.width + 1, exactly the inside of the outline ChartFrame draws, and its last row is
    // specBandBottom - 1.
    FillNullPen(dc, c.left - 1, panelState.specBandTop, c.left + c.width + 3,
                panelState.specBandBottom + 1, brushGood);
}

void DrawSeparators(gdi::DC& dc) {
    const int W = screenLayout.screenWidth, H = screenLayout.screenHeight;
    const int column = Frac(0.84, W), strip = num::TruncToInt(0.16 * H + 1);
    dc.SelectPen(penFrameWide);
    Line(dc, column, 0, column, H);
    dc.SelectPen(penFrame);
    Line(dc, 0, strip, column, strip);
    Line(dc, Frac(0.31, W), 0, Frac(0.31, W), strip);
}

void DrawGaugeScale(gdi::DC& dc) {
    const ChartRect& g = screenLayout.voltGauge;
    // Set again because DrawPanels may just have drawn the banner, which leaves white as the text
    // colour.
    dc.SetTextColor(colAxis);
    dc.SetTextAlign(gdi::TextAlign::Right);
    for (int volts = 0; volts <= 10; ++volts) {
        const int y = GaugeY(volts);
        dc.SelectPen(penAxis);
        Line(dc, g.left - 3, y, g.left - 6, y);
        dc.SelectPen(penAxisDotted);
        // RedrawGaugeGrid repeats this line with the same columns and GaugeY, so its lines land on
        // these pixels. Change both together.
        Line(dc, g.left + 2, y, g.left + g.width, y);
        char number[16];
        std::snprintf(number, sizeof number, "%d", volts);
        dc.TextOut(g.left - 9, y - 7, number);
    }
    const int x = g.left + g.width / 2;
    Text(dc, gdi::TextAlign::Center, x, g.bottom + 15, "Adjust sensor");
    Text(dc, gdi::TextAlign::Center, x, g.bottom + 33, "to give output");
    Text(dc, gdi::TextAlign::Center, x, g.bottom + 51, "of 1 to 3 Volts");
}

const char* UnitCaption() {
    switch (UnitOf(settings.units)) {
        case DisplayUnit::Thou: return "Units:  0.001 inch";
        case DisplayUnit::Mm: return "Units:  mm";
        case DisplayUnit::Inch: return "Units:  inches";
    }
    // Not reached for the three units. Text draws nothing for an empty string, so the caption
    // would simply be absent.
    return "";
}

void DrawCaptionsAndTitles(gdi::DC& dc) {
    const ScreenLayout& l = screenLayout;
    const ChartRect& ot = l.overtravelChart;
    const ChartRect& g = l.voltGauge;
    const int W = l.screenWidth, H = l.screenHeight;
    const int middle = ot.left + ot.width / 2;
    dc.SetTextColor(colAxis);
    Text(dc, gdi::TextAlign::Center, middle, l.speedChart.bottom + 25, "Stroke");
    Text(dc, gdi::TextAlign::Left, ot.left + 2, ot.Top() - 20, UnitCaption());
    Text(dc, gdi::TextAlign::Center, g.left + g.width / 2, g.Top() - 20, "Volts");
    Text(dc, gdi::TextAlign::Left, Frac(0.01, W), H / 70, "Last Measurement");
    Text(dc, gdi::TextAlign::Left, num::TruncToInt(0.32 * W + 1), H / 70,
         "Alarms from the last 20 continuous strokes");
    dc.SetTextColor(colFrame);
    Text(dc, gdi::TextAlign::Center, middle, ot.Top() - 21, "Dome Overtravel");
    Text(dc, gdi::TextAlign::Center, middle, l.speedChart.Top() - 21, "Bodymaker Speed");
}

const gdi::Brush& FillBrush(GaugeFill fill) {
    switch (fill) {
        case GaugeFill::Trace: return brushTrace;
        case GaugeFill::Panel: return brushPanel;
        case GaugeFill::Good: return brushGood;
    }
    return brushPanel;
}

// The system font, or when the text would be wider than `width` in it, the dialog face at the
// largest height that fits. The message must lie wholly inside the area that clears it, and
// this system font is wider than the one the area was measured for.
gdi::Font PressAgainFont(gdi::DC& dc, const char* text, int width) {
    // The extent is measured in the selected font, so the system font is selected just for the
    // measurement and the caller's font is put back before either return.
    const gdi::Font previous = dc.SelectFont(SystemFont());
    const bool fits = dc.GetTextExtent(text).cx <= width;
    dc.SelectFont(previous);
    if (fits) return SystemFont();
    return FontToFit(dc, gdi::Font::Create(gdi::FontSpec{"MS Sans Serif", 16, gdi::FW_NORMAL}),
                     text, width);
}

// The message's reference row and the top of the area that clears it; both move up less on a
// short screen.
int PressAgainTextY() {
    const int H = screenLayout.screenHeight;
    // A height of 480 gives row 430, and 768 gives row 708.
    return H <= 499 ? H - 50 : H - 60;
}

}  // namespace

// ---- Panels ---------------------------------------------------------------------------------

void DrawPanels(gdi::DC& dc) {
    const ScreenLayout& l = screenLayout;
    const ChartRect& ot = l.overtravelChart;
    dc.SetBkMode(gdi::BkMode::Transparent);
    // This is not a full erase: rows above the overtravel chart's top - 20 and those below the
    // speed chart's bottom + 8 keep what they had.
    FillNullPen(dc, 0, ot.Top() - 20, l.screenWidth, l.speedChart.bottom + 10, brushBackground);
    DrawSeparators(dc);
    // The frames come before the green bands because ChartFrame also fills the inside and would
    // paint over them.
    for (const ChartRect* r : {&l.valueBox, &ot, &l.speedChart, &l.voltGauge})
        ChartFrame(dc, *r, brushPanel);

    const ChartRect& g = l.voltGauge;
    FillNullPen(dc, g.left - 1, panelState.gaugeBandBottom + 1, g.left + g.width + 3,
                panelState.gaugeBandTop, brushGood);
    // Drawn before the axes, so that the dotted grid lines stay visible across the band.
    if (SpecBandVisible()) FillSpecBand(dc);

    // On screen DrawChartAxes writes in the current font, as do the captions and gauge numbers, so
    // it has to be chosen here.
    dc.SelectFont(SystemFont());
    DrawChartAxes(dc);
    DrawCaptionsAndTitles(dc);
    // The banner shares rows with the chart title, so it comes after the titles and covers them
    // where they meet.
    if (!settings.protectionEnabled) DrawProtectionBanner(dc);
    DrawGaugeScale(dc);
}

void ClearCharts(gdi::DC& dc) {
    const ChartRect& ot = screenLayout.overtravelChart;
    const ChartRect& sp = screenLayout.speedChart;
    // The wipe is wider than the frames and takes the axis ticks and grid lines with it. They are
    // not redrawn here: DrawChartAxes has to follow.
    const int left = ot.left - 30, right = ot.left + ot.width + 20;
    FillNullPen(dc, left, ot.Top() - 5, right, ot.bottom + 5, brushBackground);
    // Reaches further down than the fill above, because the stroke numbers start 7 rows below this
    // chart.
    FillNullPen(dc, left, sp.Top() - 5, right, sp.bottom + 21, brushBackground);
    ChartFrame(dc, ot, brushPanel);
    ChartFrame(dc, sp, brushPanel);
    if (SpecBandVisible()) FillSpecBand(dc);
    // The wipe reaches the banner's lowest rows.
    if (!settings.protectionEnabled) {
        // Keeps the banner's white text colour and system font from leaking into the caller's
        // later drawing.
        const gdi::SavedDC saved(dc);
        DrawProtectionBanner(dc);
    }
}

// ---- Protection banner ----------------------------------------------------------------------

void DrawProtectionBanner(gdi::DC& dc) {
    const ChartRect& ot = screenLayout.overtravelChart;
    const int R = ot.left + ot.width, T = ot.Top();
    dc.SelectPen(penFrame);
    dc.SelectBrush(brushAlarm);
    // With R = 600 and T = 150 the outline covers columns 382 to 601 and rows 127 to 146, and the
    // text is centred on column 492. EraseProtectionBanner depends on these same offsets.
    dc.Rectangle(R - 218, T - 23, R + 2, T - 3);
    dc.SetTextColor(colWhite);
    dc.SetBkMode(gdi::BkMode::Transparent);
    dc.SelectFont(SystemFont());
    Text(dc, gdi::TextAlign::Center, R - 108, T - 21, "Bodymaker Protection Disabled");
}

// The null pen leaves the right and bottom edges out of the fill: one more than the outline.
void EraseProtectionBanner(gdi::DC& dc) {
    const ChartRect& ot = screenLayout.overtravelChart;
    const int R = ot.left + ot.width, T = ot.Top();
    FillNullPen(dc, R - 218, T - 23, R + 3, T - 2, brushBackground);
}

// ---- Sensor gauge ---------------------------------------------------------------------------

void FillGauge(gdi::DC& dc, int32_t l, int32_t t, int32_t r, int32_t b, GaugeFill fill) {
    FillNullPen(dc, l, t, r, b, FillBrush(fill));
}

// Puts back the dotted lines that a FillGauge has painted over; ticks and numbers lie left of the
// gauge and are not redrawn.
void RedrawGaugeGrid(gdi::DC& dc) {
    const ChartRect& g = screenLayout.voltGauge;
    dc.SelectPen(penAxisDotted);
    for (int volts = 0; volts <= 10; ++volts) {
        const int y = GaugeY(volts);
        Line(dc, g.left + 2, y, g.left + g.width, y);
    }
}

// ---- Press-again message and missing board --------------------------------------------------

gdi::Rect PressAgainClearRect() {
    const int x = Frac(0.44, screenLayout.screenWidth);
    const int top = PressAgainTextY() + 1;
    // Both the text and its erasing use this rectangle. For x = 440 it spans 210 to 670, and the
    // null-pen fill colours columns 210 to 668.
    return gdi::Rect{x - 230, top, x + 230, top + 16};
}

void ShowPressAgainText(gdi::DC& dc) {
    // The run loop's context goes on drawing axis numbers in the font it had.
    const gdi::SavedDC saved(dc);
    const gdi::Rect area = PressAgainClearRect();
    // The fill that clears the message covers 459 of the 460 columns, so the text is held to 458.
    dc.SelectFont(PressAgainFont(dc, PRESS_AGAIN_TEXT, area.Width() - 2));
    dc.SetBkMode(gdi::BkMode::Transparent);
    dc.SetTextColor(colFrame);
    Text(dc, gdi::TextAlign::Center, Frac(0.44, screenLayout.screenWidth), PressAgainTextY(),
         PRESS_AGAIN_TEXT);
}

void ClearPressAgainArea(gdi::DC& dc) {
    const gdi::Rect r = PressAgainClearRect();
    FillNullPen(dc, r.left, r.top, r.right, r.bottom, brushBackground);
}

void BlankForMissingBoard(gdi::DC& dc) {
    const int W = screenLayout.screenWidth, H = screenLayout.screenHeight;
    // The two fills overlap and together form an L turned over: the full width down to 0.84 of the
    // height, then only the right-hand fifth down to 0.99. The lower left keeps its picture.
    FillNullPen(dc, 0, 0, W, Frac(0.84, H), brushBackground);
    FillNullPen(dc, Frac(0.8, W), 0, W, Frac(0.99, H), brushBackground);
}
