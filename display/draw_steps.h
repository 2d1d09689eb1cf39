// The small drawing steps the live screen, the state line, the review and the printed page and
// the signature window share: each selects what it draws with, so that no step depends on what
// the one before left selected.
#pragma once

#include <string_view>

#include "layout/screen_layout.h"
#include "platform/gdi/gdi.h"

// Fills (l, t, r, b) with the null pen: the fill covers l..r-2 and t..b-2.
void FillNullPen(gdi::DC& dc, int l, int t, int r, int b, const gdi::Brush& brush);
void FillNullPen(gdi::DC& dc, const gdi::Rect& r, const gdi::Brush& brush);

// A line from (x0, y0) to (x1, y1), its last pixel left out.
void Segment(gdi::DC& dc, const gdi::Pen& pen, int x0, int y0, int x1, int y1);

// Text at (x, y) in the selected colour, or in `color`; an empty text draws nothing.
void Text(gdi::DC& dc, gdi::TextAlign align, int x, int y, std::string_view text);
void Text(gdi::DC& dc, gdi::TextAlign align, gdi::Color color, int x, int y,
          std::string_view text);

// A rectangle framed with the frame pen and filled with `fill`.
void Box(gdi::DC& dc, int l, int t, int r, int b, const gdi::Brush& fill);
// The frame around a chart: two pixels wider on the left, three on the right.
void ChartFrame(gdi::DC& dc, const ChartRect& c, const gdi::Brush& fill);
