// Where everything lies on the main window, the review window and the printed page: fixed
// fractions of the screen size, computed once at start-up. Pure geometry, no drawing.
#pragma once

#include <cstdint>

struct ChartRect {
    int32_t left = 0;
    int32_t bottom = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t Top() const { return bottom - height; }
};

struct ScreenLayout {
    int32_t screenWidth = 0;   // W
    int32_t screenHeight = 0;  // H
    ChartRect overtravelChart;
    ChartRect speedChart;
    ChartRect valueBox;
    ChartRect voltGauge;
    ChartRect printOvertravelChart{50, 410, 500, 180};
    ChartRect printSpeedChart{50, 550, 500, 90};
    float zeroOffset = 0;  // thou on the overtravel chart's bottom edge
};

extern ScreenLayout screenLayout;

// Fills the rectangles for a W x H screen (zeroOffset is left alone).
void ComputeScreenLayout(int32_t width, int32_t height);
// zeroOffset for the graphRangeMax loaded at start-up; never recomputed afterwards.
void ComputeZeroOffset(int32_t graphRangeMax);

// The main window and the review window have a row of five buttons along the bottom, in the
// same places: slot 0 is the leftmost.
struct ButtonPlace {
    int32_t left = 0, top = 0, width = 0, height = 0;
};
inline constexpr int kButtonRowSlots = 5;
ButtonPlace ButtonRowPlace(int slot, int32_t width, int32_t height);

// The row of the main window's alarm strip that holds its caption ("Alarms from the last 20
// continuous strokes"), between the strip's separators and above the banners: a tap there
// opens the Events window. As tall as a button of the row above on every screen.
ButtonPlace AlarmCaptionPlace(int32_t width, int32_t height);

// trunc(fraction x size), each product computed in double precision on its own.
int32_t Frac(double fraction, int32_t size);

// The y pixel of a voltage on the sensor gauge (0 V lies 3 pixels above its bottom edge).
int32_t GaugeY(double volts);

// The top row of the sensor bar at a voltage, kept inside the gauge's frame.
int32_t SensorBarLevel(double volts);

// What a strip of the gauge is filled with: the bar, the panel, or the 1 to 3 V band.
enum class GaugeFill { Trace, Panel, Good };
struct GaugeStrip {
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // as drawn with the null pen
    GaugeFill fill = GaugeFill::Trace;
};
struct GaugeStrips {
    int count = 0;
    GaugeStrip strip[3];
};
// The strips that move the bar's top from row `previous` (0: the bar is not drawn yet) to
// `level`: the bar grows in its own colour, and a shrinking bar gives its rows back to the
// panel and the band. Reads the bands in panelState.
GaugeStrips SensorBarStrips(int32_t previous, int32_t level);

// Values of the panels that later drawing reuses.
struct PanelState {
    int32_t specBandTop = 0;
    int32_t specBandBottom = 0;
    int32_t gaugeBandTop = 0;     // y of 3 V
    int32_t gaugeBandBottom = 0;  // y of 1 V
    int32_t sensorBarLevel = 0;   // 0: draw the bar whole next time
};

extern PanelState panelState;

// The bottom of the speed axis: speedMin - (speedMax - speedMin) / 25, without overflow. Set
// before the axes are drawn and read by every plot.
extern int64_t speedAxisMin;
int64_t SpeedAxisMin(int64_t speedMin, int64_t speedMax);

// Computes the gauge band and the spec band (clamped as drawn) into panelState.
// Returns whether the spec band lies on the chart and is drawn.
bool ComputePanelBands(int32_t specTopLimit, int32_t specLowLimit, int32_t graphRangeMax);
// The stored band, clamped again as ClearCharts redraws it; false when it is off the chart.
bool SpecBandVisible();
