// The two trend charts on one stroke axis: overtravel above, bodymaker speed below. The same
// routines draw the live screen, the review window and the printed page; `printing` picks the
// print rectangles and font.
#pragma once

#include <cstdint>

#include "display/palette.h"
#include "platform/gdi/gdi.h"

// Set for the duration of a print job.
extern bool printing;

// Both charts' ticks, grid lines and numbers for the current target, at the speedAxisMin the
// caller set (UpdateAxisState). Draws on frames that the caller has already drawn.
void DrawChartAxes(gdi::DC& dc);
// Both traces: the whole window when chartFullRedraw is set, otherwise the newest stroke's
// segments. Only draws: the caller keeps the plot's state with UpdatePlotState afterwards.
void PlotTrends(gdi::DC& dc);

// Axis steps, exposed for the tests of their tables.
int32_t OvertravelAxisStep(double span, DisplayUnit unit);
int32_t SpeedAxisStep(int64_t span);
int64_t StrokeAxisStep(int64_t windowSize, int32_t chartWidth);
