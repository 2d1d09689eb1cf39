// A screen that draws nothing but logs every call and every notice, for the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "acquisition/engine_screen.h"

// Arguments a call does not have stay 0, so kind must be checked before a field is read.
struct ScreenEvent {
    enum class Kind {
        DrawPanels, ClearCharts, DrawChartAxes, PlotTrends, ShowLastMeasurement, ShowTile,
        EraseSlot, EraseAlarmStrip, FillGauge, RedrawGaugeGrid, ShowPressAgain, ClearPressAgain,
        BlankForMissingBoard, Banner, SensorGap, Stroke, Output,
    };
    Kind kind;
    int32_t a = 0, b = 0, c = 0, d = 0, e = 0;  // the call's arguments, by kind
    float value = 0;                            // a stroke's overtravel
};

// Being screen and observer at once, one object given to both SetScreen and SetObserver keeps
// drawing calls and notices in a single sequence, in the order they came.
class ScreenLog : public NullScreen, public EngineObserver {
public:
    void DrawPanels() override;
    void ClearCharts() override { Add(ScreenEvent::Kind::ClearCharts); }
    void DrawChartAxes() override { Add(ScreenEvent::Kind::DrawChartAxes); }
    void PlotTrends() override;
    void ShowLastMeasurement(bool fresh) override {
        Add(ScreenEvent::Kind::ShowLastMeasurement, fresh);
    }
    void ShowStatusTile(StatusSlot slot, StatusTile tile) override {
        Add(ScreenEvent::Kind::ShowTile, int32_t(slot), int32_t(tile));
    }
    void EraseStatusSlot(StatusSlot slot) override {
        Add(ScreenEvent::Kind::EraseSlot, int32_t(slot));
    }
    void EraseAlarmStrip() override { Add(ScreenEvent::Kind::EraseAlarmStrip); }
    // Fills all five integers: edges 10, 20, 30, 40 are logged as a to d, with the fill's enum
    // number in e.
    void FillGauge(int32_t l, int32_t t, int32_t r, int32_t b, GaugeFill fill) override {
        Add(ScreenEvent::Kind::FillGauge, l, t, r, b, int32_t(fill));
    }
    void RedrawGaugeGrid() override { Add(ScreenEvent::Kind::RedrawGaugeGrid); }
    void ShowPressAgainText() override { Add(ScreenEvent::Kind::ShowPressAgain); }
    void ClearPressAgainArea() override { Add(ScreenEvent::Kind::ClearPressAgain); }
    void BlankForMissingBoard() override { Add(ScreenEvent::Kind::BlankForMissingBoard); }
    // What the engine tells its observer is logged too.
    void BannerChanged(Banner banner, bool shown) override {
        Add(ScreenEvent::Kind::Banner, int32_t(banner), shown);
    }
    void SensorGapChanged(int32_t state) override { Add(ScreenEvent::Kind::SensorGap, state); }
    void StrokeRecorded(float overtravel, int32_t speed, int32_t peakIndex) override;
    // MakeOutputsSafe, for example, logs two of these: the armed bit with b = 0, then the alarm
    // bit with b = 1.
    void OutputWritten(int bit, int value) override { Add(ScreenEvent::Kind::Output, bit, value); }

    // Refers to the live log: a later event may reallocate the vector and Clear empties it, so
    // copy whatever must outlast either.
    const std::vector<ScreenEvent>& Events() const { return events_; }
    // Counts only what events_ holds, so an override of Record that does not call this class's
    // version leaves it at 0.
    size_t Count(ScreenEvent::Kind kind) const;
    void Clear() { events_.clear(); }

protected:
    // Every call arrives here as an event; the log keeps it, a tool may print it instead.
    virtual void Record(const ScreenEvent& event) { events_.push_back(event); }

private:
    // Leaves value at 0; StrokeRecorded, which needs it, calls Record directly. An override of
    // Record therefore sees strokes too.
    void Add(ScreenEvent::Kind kind, int32_t a = 0, int32_t b = 0, int32_t c = 0, int32_t d = 0,
             int32_t e = 0) {
        Record(ScreenEvent{kind, a, b, c, d, e});
    }
    std::vector<ScreenEvent> events_;
};

const char* BannerName(Banner banner);
