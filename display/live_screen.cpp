#include "display/live_screen.h"

#include "acquisition/engine.h"
#include "acquisition/run_state.h"
#include "display/charts.h"
#include "display/panels.h"
#include "display/screen_layout.h"
#include "display/state_line.h"
#include "display/tiles.h"
#include "settings/settings.h"

void LiveScreen::DrawPanels() {
    if (dc_ != nullptr) ::DrawPanels(*dc_);
}

void LiveScreen::ClearCharts() {
    if (dc_ != nullptr) ::ClearCharts(*dc_);
}

void LiveScreen::DrawChartAxes() {
    if (dc_ != nullptr) ::DrawChartAxes(*dc_);
}

void LiveScreen::PlotTrends() {
    if (dc_ != nullptr) ::PlotTrends(*dc_);
}

void LiveScreen::ShowLastMeasurement(bool fresh) {
    if (fresh) lastValueText.clear();
    if (dc_ != nullptr) ::ShowLastMeasurement(*dc_);
}

void LiveScreen::ShowStatusTile(StatusSlot slot, StatusTile tile) {
    if (dc_ != nullptr) CopyStatusTile(*dc_, slot, tile);
}

void LiveScreen::EraseStatusSlot(StatusSlot slot) {
    if (dc_ != nullptr) ::EraseStatusSlot(*dc_, slot);
}

void LiveScreen::EraseAlarmStrip() {
    if (dc_ != nullptr) ::EraseAlarmStrip(*dc_);
}

void LiveScreen::FillGauge(int32_t l, int32_t t, int32_t r, int32_t b, GaugeFill fill) {
    if (dc_ != nullptr) ::FillGauge(*dc_, l, t, r, b, fill);
}

void LiveScreen::RedrawGaugeGrid() {
    if (dc_ != nullptr) ::RedrawGaugeGrid(*dc_);
}

void LiveScreen::ShowPressAgainText() {
    if (dc_ != nullptr) ::ShowPressAgainText(*dc_);
}

void LiveScreen::ClearPressAgainArea() {
    if (dc_ != nullptr) ::ClearPressAgainArea(*dc_);
}

void LiveScreen::ShowStateLine() {
    if (dc_ != nullptr) DrawStateLine(*dc_, MakeStateLineText(machineStatus));
}

void LiveScreen::BlankForMissingBoard() {
    if (dc_ != nullptr) ::BlankForMissingBoard(*dc_);
}
