/*
 * Turns the screen size, voltages and chart limits into pixel positions, sharing results through
 * screenLayout and panelState. ComputeScreenLayout comes first: ComputeZeroOffset divides using
 * the chart height it sets, and ComputePanelBands needs both. SensorBarStrips then relies on the
 * gauge band stored there. Rows count downward, so a larger value has a smaller y.
 */
#include "layout/screen_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/os/numeric.h"

ScreenLayout screenLayout;
PanelState panelState;
int64_t speedAxisMin = 0;

int32_t Frac(double fraction, int32_t size) { return num::TruncToInt(fraction * size); }

void ComputeScreenLayout(int32_t W, int32_t H) {
    ScreenLayout& l = screenLayout;
    l.screenWidth = W;
    l.screenHeight = H;
    // Order is left, bottom, width, height. At 1024 x 768 this gives 61, 414, 768, 245, so Top()
    // is 169.
    l.overtravelChart = {Frac(0.06, W), Frac(0.54, H), Frac(0.75, W), Frac(0.32, H)};
    l.speedChart = {Frac(0.06, W), Frac(0.75, H), Frac(0.75, W), Frac(0.15, H)};
    l.valueBox = {Frac(0.06, W), Frac(0.137, H), Frac(0.19, W), Frac(0.077, H)};
    l.voltGauge = {Frac(0.885, W), Frac(0.75, H), Frac(0.07, W), Frac(0.53, H)};
    l.printOvertravelChart = {50, 410, 500, 180};
    l.printSpeedChart = {50, 550, 500, 90};
}

// Solves ChartY for the value that puts 0 at 2.5 pixels above the bottom edge. Range 10 and height
// 245 give 25 / -242.5, about -0.103. A whole-number height never makes the divisor zero.
void ComputeZeroOffset(int32_t graphRangeMax) {
    const double h = screenLayout.overtravelChart.height;
    screenLayout.zeroOffset = static_cast<float>(graphRangeMax * 2.5 / (2.5 - h));
}

namespace {

// bottom - trunc(offset) - lift, saturated: an offset that saturates on its own must not wrap.
int32_t RowAbove(int32_t bottom, double offset, int32_t lift = 0) {
    const int64_t row = int64_t{bottom} - num::TruncToInt(offset) - lift;
    return num::SaturateToInt32(row);
}

// Clamps the stored band into the chart as it is filled; false when it lies off the chart.
bool ClampBand(PanelState& p) {
    // Clamping stays one pixel inside the frame and changes nothing when repeated, so
    // SpecBandVisible can run it again on the stored rows.
    const ChartRect& c = screenLayout.overtravelChart;
    if (!(p.specBandTop < c.bottom && p.specBandBottom > c.Top())) return false;
    if (p.specBandTop < c.Top() + 1) p.specBandTop = c.Top() + 1;
    if (p.specBandBottom > c.bottom - 1) p.specBandBottom = c.bottom - 1;
    return true;
}

// zero maps to the bottom edge and top to the upper one; callers must rule out top == zero.
int32_t ChartY(double v, double zero, double top) {
    const ChartRect& c = screenLayout.overtravelChart;
    return RowAbove(c.bottom, c.height * (v - zero) / (top - zero));
}

}  // namespace

int32_t GaugeY(double volts) {
    const ChartRect& g = screenLayout.voltGauge;
    // The factor is 1 / 10.2, so 10.2 V reaches the gauge's top. With bottom 576 and height 407, 3
    // V gives 576 - 118 - 3 = 455.
    return RowAbove(g.bottom, (g.height - 3) * volts * 0.09803921568627452, 3);
}

int32_t SensorBarLevel(double volts) {
    const ChartRect& g = screenLayout.voltGauge;
    // The upper clamp also keeps the level above 0, which SensorBarStrips takes as "not drawn
    // yet".
    return std::max(std::min(GaugeY(volts), g.bottom - 2), g.Top() + 1);
}

GaugeStrips SensorBarStrips(int32_t P, int32_t N) {
    const ChartRect& g = screenLayout.voltGauge;
    const int32_t l = num::TruncToInt(g.width * 0.2 + g.left);
    const int32_t r = num::TruncToInt(g.width * 0.8 + g.left + 2);
    const int32_t Tb = panelState.gaugeBandTop;
    const int32_t Bb = panelState.gaugeBandBottom;
    GaugeStrips s;
    // Callers pass the lower edge first, so top exceeds bottom in these strips; drawing must
    // accept corners in that order.
    const auto add = [&](int32_t top, int32_t bottom, GaugeFill fill) {
        s.strip[s.count++] = GaugeStrip{l, top, r, bottom, fill};
    };
    if (P == 0) {
        add(g.bottom, N, GaugeFill::Trace);
    } else if (N < P) {
        add(P + 1, N, GaugeFill::Trace);
    } else if (N <= Tb) {
        add(N + 1, P, GaugeFill::Panel);
    } else if (P < Tb && N <= Bb) {
        add(Tb + 1, P, GaugeFill::Panel);
        add(N + 1, Tb, GaugeFill::Good);
    } else if (P < Tb) {
        add(Tb + 1, P, GaugeFill::Panel);
        add(N + 1, Bb, GaugeFill::Panel);
        add(Bb + 1, Tb, GaugeFill::Good);
    } else if (P < Bb && N <= Bb) {
        add(N + 1, P, GaugeFill::Good);
    } else if (P < Bb) {
        add(N + 1, Bb, GaugeFill::Panel);
        add(Bb + 1, P, GaugeFill::Good);
    } else {
        add(N + 1, P, GaugeFill::Panel);
    }
    return s;
}

bool ComputePanelBands(int32_t specTopLimit, int32_t specLowLimit, int32_t graphRangeMax) {
    PanelState& p = panelState;
    // Set before the early return, so the gauge band is valid even when the chart scale is not.
    p.gaugeBandTop = GaugeY(3);
    p.gaugeBandBottom = GaugeY(1);
    const double zero = screenLayout.zeroOffset;
    const double span = graphRangeMax - zero;
    if (!std::isfinite(span) || span == 0) {
        // A scale without a span has no place for the limits: the band stays off the chart.
        p.specBandTop = p.specBandBottom = screenLayout.overtravelChart.bottom;
        return false;
    }
    // With range 10, bottom 414 and height 245, limits 8 and 3 land on rows 218 and 339.
    p.specBandTop = ChartY(specTopLimit, zero, graphRangeMax);
    p.specBandBottom = ChartY(specLowLimit, zero, graphRangeMax);
    return ClampBand(p);
}

ButtonPlace ButtonRowPlace(int slot, int32_t width, int32_t height) {
    // slot is not checked and must be 0 to 4. Lefts step by 0.14 against a width of 0.12, leaving
    // a 0.02 gap.
    static constexpr double kLefts[kButtonRowSlots] = {0.10, 0.24, 0.38, 0.52, 0.66};
    return {Frac(kLefts[slot], width), Frac(0.84, height), Frac(0.12, width), Frac(0.06, height)};
}

ButtonPlace AlarmCaptionPlace(int32_t width, int32_t height) {
    const int32_t left = Frac(0.31, width) + 1;
    const int32_t bottom = Frac(0.0685, height) - 1;
    // top is 0, so bottom serves as the height. At 1024 x 768 the result is 318, 0, 541, 51.
    return {left, 0, Frac(0.84, width) - 1 - left, bottom};
}

int64_t SpeedAxisMin(int64_t speedMin, int64_t speedMax) {
    // Whole-number division: 100 to 350 gives 90, while a span under 25 adds no margin.
    return speedMin - (speedMax - speedMin) / 25;
}

bool SpecBandVisible() { return ClampBand(panelState); }
