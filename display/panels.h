// The main screen's static picture (separators, frames, bands, gauge scale, titles and
// captions), the sensor gauge's bar strips, the press-again message and the blank screen of a
// missing board.
#pragma once

#include <cstdint>

#include "acquisition/engine_screen.h"
#include "platform/gdi/gdi.h"

// Draws every panel with the chart axes, from the state UpdatePanelState made.
void DrawPanels(gdi::DC& dc);
// Wipes both chart areas with their labels and redraws the empty frames and the stored band.
void ClearCharts(gdi::DC& dc);

// "Bodymaker Protection Disabled" above the right end of the overtravel chart, and its erasure
// when protection is switched on.
void DrawProtectionBanner(gdi::DC& dc);
void EraseProtectionBanner(gdi::DC& dc);

// A strip of the sensor bar, drawn with the null pen.
void FillGauge(gdi::DC& dc, int32_t l, int32_t t, int32_t r, int32_t b, GaugeFill fill);
// The gauge's dotted voltage lines, drawn again over a changed bar.
void RedrawGaugeGrid(gdi::DC& dc);

inline constexpr const char* PRESS_AGAIN_TEXT =
    "Press again to continue, but bodymaker protection will be suspended.";
void ShowPressAgainText(gdi::DC& dc);
void ClearPressAgainArea(gdi::DC& dc);
// The area ClearPressAgainArea fills with the null pen (right and bottom outside the fill).
gdi::Rect PressAgainClearRect();

void BlankForMissingBoard(gdi::DC& dc);
