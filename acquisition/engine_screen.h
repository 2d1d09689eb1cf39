// What the measuring engine draws, as operations. The live main window draws them; the replay
// tool and the tests log them. The rules of when to draw what stay in the engine.
#pragma once

#include <cstdint>

#include "layout/screen_layout.h"

enum class StatusSlot { A, B, C, D };
enum class StatusTile { OverSpec, UnderSpec, DoubleDome, SensorGapBad, SensorGapGood, InSpec };
enum class Banner { InSpec, OverSpec, UnderSpec, DoubleDome };

class EngineScreen {
public:
    virtual ~EngineScreen() = default;

    // The run's drawing context: made at each start attempt, released on every way out.
    virtual void BeginRun() {}
    virtual void EndRun() {}

    virtual void DrawPanels() = 0;
    virtual void ClearCharts() = 0;
    virtual void DrawChartAxes() = 0;
    virtual void PlotTrends() = 0;
    // Shows lastOvertravel in the value box; `fresh` forgets the text drawn last (full repaint).
    virtual void ShowLastMeasurement(bool fresh) = 0;
    virtual void ShowStatusTile(StatusSlot slot, StatusTile tile) = 0;
    virtual void EraseStatusSlot(StatusSlot slot) = 0;
    virtual void EraseAlarmStrip() = 0;
    // A rectangle of the sensor bar, in pixels, coordinates as drawn with the null pen.
    virtual void FillGauge(int32_t l, int32_t t, int32_t r, int32_t b, GaugeFill fill) = 0;
    virtual void RedrawGaugeGrid() = 0;
    // The sensor bar's top moved from row `previous` (0: not drawn yet) to `level`: its strips,
    // then the grid over them.
    void MoveSensorBar(int32_t previous, int32_t level) {
        const GaugeStrips strips = SensorBarStrips(previous, level);
        for (int i = 0; i < strips.count; ++i) {
            const GaugeStrip& s = strips.strip[i];
            FillGauge(s.left, s.top, s.right, s.bottom, s.fill);
        }
        RedrawGaugeGrid();
    }
    virtual void ShowPressAgainText() = 0;
    virtual void ClearPressAgainArea() = 0;
    // The window stays open but blank after "Hardware not detected" was cancelled.
    virtual void BlankForMissingBoard() = 0;
    // The machine's state line (machine_state.h) changed or was painted over.
    virtual void ShowStateLine() {}
};

// Draws nothing; the start-up value, so the engine can run without a screen.
class NullScreen : public EngineScreen {
public:
    void DrawPanels() override {}
    void ClearCharts() override {}
    void DrawChartAxes() override {}
    void PlotTrends() override {}
    void ShowLastMeasurement(bool) override {}
    void ShowStatusTile(StatusSlot, StatusTile) override {}
    void EraseStatusSlot(StatusSlot) override {}
    void EraseAlarmStrip() override {}
    void FillGauge(int32_t, int32_t, int32_t, int32_t, GaugeFill) override {}
    void RedrawGaugeGrid() override {}
    void ShowPressAgainText() override {}
    void ClearPressAgainArea() override {}
    void BlankForMissingBoard() override {}
};

// The screen the engine draws on; never null.
EngineScreen& Screen();
void SetScreen(EngineScreen* screen);  // null restores the NullScreen

// Told what the engine did, apart from drawing: for the replay tool's rows and the tests.
class EngineObserver {
public:
    virtual ~EngineObserver() = default;
    virtual void BannerChanged(Banner, bool /*shown*/) {}
    virtual void SensorGapChanged(int32_t /*state*/) {}
    // A stroke goes into the history; its peak lies at this ring position.
    virtual void StrokeRecorded(float /*overtravel*/, int32_t /*speed*/, int32_t /*peakIndex*/) {}
    virtual void OutputWritten(int /*bit*/, int /*value*/) {}
};

EngineObserver& Observer();
void SetObserver(EngineObserver* observer);  // null: nobody listens
