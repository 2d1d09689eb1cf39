/*
 * Every helper leaves its pen, brush, alignment or colour selected on the DC, so a caller that
 * needs the earlier selection must save it itself.
 */
#include "display/draw_steps.h"

#include "display/palette.h"

void FillNullPen(gdi::DC& dc, int l, int t, int r, int b, const gdi::Brush& brush) {
    dc.SelectPen(penNull);
    dc.SelectBrush(brush);
    dc.Rectangle(l, t, r, b);
}

void FillNullPen(gdi::DC& dc, const gdi::Rect& r, const gdi::Brush& brush) {
    FillNullPen(dc, r.left, r.top, r.right, r.bottom, brush);
}

void Segment(gdi::DC& dc, const gdi::Pen& pen, int x0, int y0, int x1, int y1) {
    dc.SelectPen(pen);
    dc.MoveTo(x0, y0);
    dc.LineTo(x1, y1);
}

void Text(gdi::DC& dc, gdi::TextAlign align, int x, int y, std::string_view text) {
    if (text.empty()) return;
    dc.SetTextAlign(align);
    dc.TextOut(x, y, text);
}

void Text(gdi::DC& dc, gdi::TextAlign align, gdi::Color color, int x, int y,
          std::string_view text) {
    // Leaving before SetTextColor means an empty text does not change the DC's colour either.
    if (text.empty()) return;
    dc.SetTextColor(color);
    Text(dc, align, x, y, text);
}

void Box(gdi::DC& dc, int l, int t, int r, int b, const gdi::Brush& fill) {
    dc.SelectPen(penFrame);
    dc.SelectBrush(fill);
    dc.Rectangle(l, t, r, b);
}

void ChartFrame(gdi::DC& dc, const ChartRect& c, const gdi::Brush& fill) {
    // With left 50 and width 400 the rectangle runs from 48 to 453; its right edge is exclusive,
    // so the outline stands on columns 48 and 452.
    Box(dc, c.left - 2, c.Top(), c.left + c.width + 3, c.bottom, fill);
}
