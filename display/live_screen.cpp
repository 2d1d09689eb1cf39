/*
 * Each operation hands its arguments to a free drawing function through Paint, which supplies the
 * current DC or skips the drawing when none is set. What has to happen without a DC therefore
 * stands outside the lambda.
 */
#include "display/live_screen.h"

#include "acquisition/engine.h"
#include "acquisition/run_state.h"
#include "display/charts.h"
#include "display/panels.h"
#include "layout/screen_layout.h"
#include "display/state_line.h"
#include "display/tiles.h"
#include "settings/settings.h"

void LiveScreen::DrawPanels() {
    // The leading :: is needed here and below: a plain DrawPanels would find the member, which
    // takes no DC, and not compile.
    Paint([&](gdi::DC& dc) { ::DrawPanels(dc); });
}

void LiveScreen::ClearCharts() {
    Paint([&](gdi::DC& dc) { ::ClearCharts(dc); });
}

void LiveScreen::DrawChartAxes() {
    Paint([&](gdi::DC& dc) { ::DrawChartAxes(dc); });
}

void LiveScreen::PlotTrends() {
    Paint([&](gdi::DC& dc) { ::PlotTrends(dc); });
}

void LiveScreen::ShowLastMeasurement(bool fresh) {
    // Cleared outside Paint, so the remembered text is dropped even while there is no context to
    // draw on.
    if (fresh) lastValueText.clear();
    Paint([&](gdi::DC& dc) { ::ShowLastMeasurement(dc); });
}

void LiveScreen::ShowStatusTile(StatusSlot slot, StatusTile tile) {
    Paint([&](gdi::DC& dc) { CopyStatusTile(dc, slot, tile); });
}

void LiveScreen::EraseStatusSlot(StatusSlot slot) {
    Paint([&](gdi::DC& dc) { ::EraseStatusSlot(dc, slot); });
}

void LiveScreen::EraseAlarmStrip() {
    Paint([&](gdi::DC& dc) { ::EraseAlarmStrip(dc); });
}

void LiveScreen::FillGauge(int32_t l, int32_t t, int32_t r, int32_t b, GaugeFill fill) {
    Paint([&](gdi::DC& dc) { ::FillGauge(dc, l, t, r, b, fill); });
}

void LiveScreen::RedrawGaugeGrid() {
    Paint([&](gdi::DC& dc) { ::RedrawGaugeGrid(dc); });
}

void LiveScreen::ShowPressAgainText() {
    Paint([&](gdi::DC& dc) { ::ShowPressAgainText(dc); });
}

void LiveScreen::ClearPressAgainArea() {
    Paint([&](gdi::DC& dc) { ::ClearPressAgainArea(dc); });
}

void LiveScreen::ShowStateLine() {
    // The text is built inside the lambda, so machineStatus is read at the moment of painting and
    // no text is made without a context.
    Paint([&](gdi::DC& dc) { DrawStateLine(dc, MakeStateLineText(machineStatus)); });
}

void LiveScreen::BlankForMissingBoard() {
    Paint([&](gdi::DC& dc) { ::BlankForMissingBoard(dc); });
}
