// The engine's screen operations drawn on a device context: the live main window's picture.
#pragma once

#include <cstdint>

#include "acquisition/engine_screen.h"
#include "platform/gdi/gdi.h"

class LiveScreen : public EngineScreen {
public:
    // The context to draw on; null draws nothing, while the plot state still moves on as the
    // engine expects of every screen.
    void SetDC(gdi::DC* dc) { dc_ = dc; }
    gdi::DC* DC() const { return dc_; }

    void DrawPanels() override;
    void ClearCharts() override;
    void DrawChartAxes() override;
    void PlotTrends() override;
    void ShowLastMeasurement(bool fresh) override;
    void ShowStatusTile(StatusSlot slot, StatusTile tile) override;
    void EraseStatusSlot(StatusSlot slot) override;
    void EraseAlarmStrip() override;
    void FillGauge(int32_t l, int32_t t, int32_t r, int32_t b, GaugeFill fill) override;
    void RedrawGaugeGrid() override;
    void ShowPressAgainText() override;
    void ClearPressAgainArea() override;
    void BlankForMissingBoard() override;
    void ShowStateLine() override;

private:
    // Every operation paints only while there is a context to paint on.
    template <typename Draw>
    void Paint(Draw draw) {
        if (dc_ != nullptr) draw(*dc_);
    }

    gdi::DC* dc_ = nullptr;
};
