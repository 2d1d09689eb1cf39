#include "display/charts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "acquisition/constants.h"
#include "acquisition/engine.h"
#include "acquisition/run_state.h"
#include "display/draw_steps.h"
#include "display/pen_path.h"
#include "layout/screen_layout.h"
#include "platform/os/numeric.h"
#include "settings/settings.h"

bool printing = false;

namespace {

constexpr int64_t kMaxTicks = 10000;
// Far beyond any surface, and small enough that coordinates built from it cannot overflow.
constexpr double kFarAway = 1e12;

// The pen state each trace keeps from one plot to the next.
bool overtravelPenOutside = false;
bool speedPenOutside = false;
bool speedMissing = false;  // the last speed point was NO_SPEED

// ---- Numbers --------------------------------------------------------------------------------


int64_t TruncClamped(double v) { return num::TruncToInt64(std::clamp(v, -kFarAway, kFarAway)); }

// The row `offset` pixels above `bottom`, truncated toward zero; never overflows.
int32_t RowAbove(int32_t bottom, double offset) {
    return num::SaturateToInt32(int64_t{bottom} - TruncClamped(offset));
}

bool HasSpan(double span) { return std::isfinite(span) && span != 0; }

const ChartRect& OvertravelRect() {
    return printing ? screenLayout.printOvertravelChart : screenLayout.overtravelChart;
}
const ChartRect& SpeedRect() {
    return printing ? screenLayout.printSpeedChart : screenLayout.speedChart;
}

std::string Format(const char* format, auto value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// ---- Axes -----------------------------------------------------------------------------------

std::string OvertravelLabel(int64_t v, int32_t step, DisplayUnit unit) {
    if (v == 0) return "0 ";
    const float value = static_cast<float>(v);
    switch (unit) {
        case DisplayUnit::Thou: return Format("%lld ", static_cast<long long>(v));
        case DisplayUnit::Mm:
            return Format(step > 2 ? "%.1f " : "%.3f ", double{value * 0.025f});
        case DisplayUnit::Inch: return Format("%.3f ", double{value * 0.001f});
    }
    return {};
}

int OvertravelLabelX(const ChartRect& r, DisplayUnit unit) {
    if (unit != DisplayUnit::Inch) return r.left - 7;
    return printing ? r.left - 5 : r.left - screenLayout.screenWidth / 200;
}

void DrawOvertravelAxis(gdi::DC& dc) {
    const ChartRect& r = OvertravelRect();
    const int32_t top = settings.graphRangeMax;
    const double zero = screenLayout.zeroOffset;
    // In double throughout, and divided before it is scaled, as the traces are: the tick of
    // graphRangeMax then lands exactly on the chart's top row.
    const double span = top - zero;
    if (!HasSpan(span) || top < 0) return;
    const DisplayUnit unit = UnitOf(settings.units);
    const int32_t step = OvertravelAxisStep(span, unit);
    const int labelX = OvertravelLabelX(r, unit);
    dc.SetTextAlign(gdi::TextAlign::Right);
    for (int64_t i = 0, v = 0; i < kMaxTicks && v <= top; ++i, v += step) {
        const double value = static_cast<float>(v);
        const int y = RowAbove(r.bottom, (value - zero) / span * r.height);
        Segment(dc, penAxis, r.left - 3, y, r.left - 7, y);
        if (v != settings.graphRangeMin && v != top)
            Segment(dc, penAxisDotted, r.left, y, r.left + r.width, y);
        dc.TextOut(labelX, y - 7, OvertravelLabel(v, step, unit));
    }
}

// The smallest multiple of step that is not below v.
int64_t CeilToMultiple(int64_t v, int64_t step) {
    const int64_t rest = ((v % step) + step) % step;
    return rest == 0 ? v : v + (step - rest);
}

void DrawSpeedAxis(gdi::DC& dc) {
    const ChartRect& r = SpeedRect();
    const int64_t top = settings.speedMax;
    const int64_t span = top - speedAxisMin;
    if (span == 0) return;
    const int64_t step = SpeedAxisStep(span);
    dc.SetTextAlign(gdi::TextAlign::Right);
    int64_t v = CeilToMultiple(speedAxisMin, step);
    for (int64_t i = 0; i < kMaxTicks && v <= top; ++i, v += step) {
        const int y = RowAbove(r.bottom, static_cast<double>(v - speedAxisMin) * r.height / static_cast<double>(span));
        Segment(dc, penAxis, r.left - 3, y, r.left - 7, y);
        if (v != speedAxisMin && v != top)
            Segment(dc, penAxisDotted, r.left, y, r.left + r.width, y);
        dc.TextOut(r.left - 7, y - 7, v == 0 ? "0  " : Format("%lld ", static_cast<long long>(v)));
    }
}

void DrawStrokeAxis(gdi::DC& dc) {
    const ChartRect& r = SpeedRect();
    const ChartRect& o = OvertravelRect();
    const int64_t n = int64_t{strokeHistory.windowSize} - 1;
    if (n <= 0) return;
    const int64_t step = StrokeAxisStep(strokeHistory.windowSize, r.width);
    // On screen the grid stops short of the bottom edge, clear of the trace's lowest row.
    const int gap = printing ? 0 : 6;
    dc.SetTextAlign(gdi::TextAlign::Center);
    for (int64_t i = 0, a = 0; i < kMaxTicks && a <= n; ++i, a += step) {
        const int x = num::SaturateToInt32(r.left + int64_t{r.width} * a / n);
        Segment(dc, penAxis, x, r.bottom, x, r.bottom + 5);
        Segment(dc, penAxisDotted, x, r.bottom - gap, x, r.Top());
        Segment(dc, penAxisDotted, x, o.bottom - gap, x, o.Top());
        dc.TextOut(x, r.bottom + 7, Format("%lld", static_cast<long long>(a)));
    }
}

// ---- Traces ---------------------------------------------------------------------------------

// Where strokes and values land on the two charts of the current target.
struct Scales {
    ChartRect ot, sp;
    int64_t n = 0;        // the last position of the stroke axis
    double spacing = 0;   // pixels from one position to the next
    double otBottom = 0, otSpan = 0;
    int64_t speedSpan = 0;

    bool OvertravelValid() const { return HasSpan(otSpan); }
    bool SpeedValid() const { return speedSpan != 0; }
    int X(int64_t k) const { return num::SaturateToInt32(ot.left + int64_t{ot.width} * k / n); }
    int OvertravelY(float v) const {
        return RowAbove(ot.bottom, (double{v} - otBottom) / otSpan * ot.height);
    }
    int SpeedY(int32_t s) const {
        return RowAbove(sp.bottom, static_cast<double>(s - speedAxisMin) / static_cast<double>(speedSpan) * sp.height);
    }
};

Scales MakeScales() {
    Scales s;
    s.ot = OvertravelRect();
    s.sp = SpeedRect();
    s.n = int64_t{strokeHistory.windowSize} - 1;
    s.spacing = static_cast<double>(s.ot.width) / static_cast<double>(s.n);
    double bottom = screenLayout.zeroOffset, top = settings.graphRangeMax;
    if (UnitOf(settings.units) == DisplayUnit::Mm) {
        // The millimetre axis counts fortieths of a millimetre: a stored value of t thou belongs
        // at the tick of t x 25.4 / 25.
        bottom = bottom * 25 * 0.03937007874015748;
        top = top * 25 * 0.03937007874015748;
    }
    s.otBottom = bottom;
    s.otSpan = top - bottom;
    s.speedSpan = settings.speedMax - speedAxisMin;
    return s;
}

// One trace's pen, clipped to the rows top + 1 to bottom - 2 of its chart.
class Trace {
public:
    Trace(gdi::DC& dc, const ChartRect& r, double spacing, bool& outside)
        : path_(dc), tc_(r.Top() + 1), bc_(r.bottom - 2), spacing_(spacing), outside_(outside) {}

    void MoveTo(gdi::Point p) {
        path_.MoveTo(p);
        previous_ = p;
        outside_ = Outside(p.y);
    }
    // A point that draws nothing and lifts the pen.
    void LiftAt(gdi::Point p) {
        previous_ = p;
        outside_ = true;
    }
    // A point that draws nothing and leaves the pen as it is.
    void SkipTo(gdi::Point p) { previous_ = p; }
    bool PenInside() const { return !outside_; }
    void LineTo(gdi::Point p) { path_.LineTo(p); }

    // Draws from the previous point to p as far as it lies in the band. With `restart`, p
    // begins a new line: nothing joins it to the previous point.
    void Step(gdi::Point p, bool restart) {
        const gdi::Point q = previous_;
        const bool wasOutside = outside_;
        previous_ = p;
        if (Outside(p.y)) {
            if (!wasOutside && !restart) {
                const bool above = p.y < tc_;
                const int x = above ? Crossing(p.x, int64_t{tc_} - p.y, int64_t{q.y} - p.y)
                                    : Crossing(p.x, int64_t{p.y} - bc_, int64_t{p.y} - q.y);
                path_.LineTo({x, above ? tc_ : bc_});
            }
            outside_ = true;
            return;
        }
        if (restart) {
            path_.MoveTo(p);
        } else if (wasOutside) {
            if (q.y < p.y)
                path_.MoveTo({Crossing(p.x, int64_t{p.y} - tc_, int64_t{p.y} - q.y), tc_});
            else
                path_.MoveTo({Crossing(p.x, int64_t{bc_} - p.y, int64_t{q.y} - p.y), bc_});
            path_.LineTo(p);
        } else {
            path_.LineTo(p);
        }
        outside_ = false;
    }

private:
    bool Outside(int y) const { return y < tc_ || y > bc_; }
    // The edge crossing, measured back from the newer point with the nominal stroke spacing.
    int Crossing(int x, int64_t rise, int64_t run) const {
        if (run == 0) return x;
        const double back = static_cast<double>(rise) * spacing_ / static_cast<double>(run);
        return num::SaturateToInt32(int64_t{x} - TruncClamped(back));
    }

    PenPath path_;
    int tc_, bc_;
    double spacing_;
    bool& outside_;
    gdi::Point previous_{};
};

// Speed points: a missing one lifts the pen, and the next known one starts a new line.
void SpeedMoveTo(Trace& t, gdi::Point p, int32_t speed) {
    t.MoveTo(p);
    speedMissing = speed == NO_SPEED;
}

void SpeedStep(Trace& t, gdi::Point p, int32_t speed) {
    if (speed == NO_SPEED) {
        t.SkipTo(p);
        speedMissing = true;
        return;
    }
    t.Step(p, speedMissing);
    speedMissing = false;
}

// The window position of a slot, counted from windowStart around the arrays.
int64_t PositionOf(uint32_t slot) {
    return (int64_t{slot} - strokeHistory.windowStart + HISTORY_CAPACITY) % HISTORY_CAPACITY;
}

// Calls step(slot, position) for every point of a full redraw after the first move.
template <typename Step>
void WalkWindow(Step step) {
    const StrokeHistory& h = strokeHistory;
    const uint32_t start = h.windowStart;
    const uint32_t last = SlotBefore(h.writeIndex);
    if (h.wrapped && last < start) {
        int64_t k = 1;
        for (uint32_t slot = start + 1; slot < HISTORY_CAPACITY; ++slot) step(slot, k++);
        for (uint32_t slot = 0; slot < h.writeIndex; ++slot) step(slot, k++);
        return;
    }
    const uint32_t end = h.writeIndex != 0 ? h.writeIndex : (h.wrapped ? HISTORY_CAPACITY : 0);
    // A lone first stroke shows as a short level line from the left edge to position 1.
    int64_t k = runState.firstStrokePending ? 1 : 0;
    for (uint32_t slot = start; slot < end; ++slot) step(slot, k++);
}

bool WindowCrossesEnd() {
    const StrokeHistory& h = strokeHistory;
    return h.wrapped && SlotBefore(h.writeIndex) < h.windowStart;
}

void PlotWholeWindow(gdi::DC& dc, const Scales& s) {
    const StrokeHistory& h = strokeHistory;
    const uint32_t start = h.windowStart;
    if (s.OvertravelValid()) {
        Trace t(dc, s.ot, s.spacing, overtravelPenOutside);
        t.MoveTo({s.X(0), s.OvertravelY(h.overtravel[start])});
        WalkWindow([&](uint32_t slot, int64_t k) {
            t.Step({s.X(k), s.OvertravelY(h.overtravel[slot])}, false);
        });
    }
    if (!s.SpeedValid() || (runState.firstStrokePending && !WindowCrossesEnd())) return;
    Trace t(dc, s.sp, s.spacing, speedPenOutside);
    SpeedMoveTo(t, {s.X(0), s.SpeedY(h.speed[start])}, h.speed[start]);
    WalkWindow([&](uint32_t slot, int64_t k) {
        SpeedStep(t, {s.X(k), s.SpeedY(h.speed[slot])}, h.speed[slot]);
    });
}

// After a stopped period: from the stroke before the newest's predecessor up to that
// predecessor, whose speed the join replaced with the newest one's.
void PlotSpeedJoin(Trace& t, const Scales& s, uint32_t previous, int xNewest) {
    const StrokeHistory& h = strokeHistory;
    const uint32_t before = SlotBefore(previous);
    const gdi::Point from{s.X(PositionOf(before)), s.SpeedY(h.speed[before])};
    if (h.speed[before] == NO_SPEED) {
        t.LiftAt(from);
        speedMissing = true;
    } else {
        SpeedMoveTo(t, from, h.speed[before]);
    }
    const int32_t joined = h.speed[previous];
    const gdi::Point to{s.X(PositionOf(previous)), s.SpeedY(joined)};
    SpeedStep(t, to, joined);
    if (joined == NO_SPEED) return;
    const int32_t newestSpeed = h.speed[SlotBefore(h.writeIndex)];
    if (!runState.speedJoinedNow) {
        SpeedStep(t, {xNewest, s.SpeedY(newestSpeed)}, newestSpeed);
    } else if (t.PenInside()) {
        t.LineTo({xNewest, to.y});  // the level line on to the newest stroke
    }
}

void PlotNewestStroke(gdi::DC& dc, const Scales& s) {
    const StrokeHistory& h = strokeHistory;
    const uint32_t last = SlotBefore(h.writeIndex);
    const uint32_t previous = SlotBefore(last);
    const int xPrevious = s.X(PositionOf(previous));
    // The first two strokes after a reset both end at position 1.
    const int xNewest = s.X(last < 2 && !h.wrapped ? 1 : PositionOf(last));

    if (s.OvertravelValid()) {
        Trace t(dc, s.ot, s.spacing, overtravelPenOutside);
        t.MoveTo({xPrevious, s.OvertravelY(h.overtravel[previous])});
        t.Step({xNewest, s.OvertravelY(h.overtravel[last])}, false);
    }
    if (!s.SpeedValid() || runState.noStrokeState) return;
    Trace t(dc, s.sp, s.spacing, speedPenOutside);
    if (runState.speedChartGap == 2) {
        PlotSpeedJoin(t, s, previous, xNewest);
        return;
    }
    if (h.speed[previous] == NO_SPEED || h.speed[last] == NO_SPEED) return;
    SpeedMoveTo(t, {xPrevious, s.SpeedY(h.speed[previous])}, h.speed[previous]);
    SpeedStep(t, {xNewest, s.SpeedY(h.speed[last])}, h.speed[last]);
}

bool WindowIsPlottable() {
    const StrokeHistory& h = strokeHistory;
    return h.windowSize >= 2 && h.windowStart < HISTORY_CAPACITY &&
           h.writeIndex < HISTORY_CAPACITY;
}

}  // namespace

// ---- Public ---------------------------------------------------------------------------------

int32_t OvertravelAxisStep(double span, DisplayUnit unit) {
    const bool mm = unit == DisplayUnit::Mm;
    if (span < 8) return 1;
    if (span < 16) return 2;
    if (span < (mm ? 32 : 40)) return mm ? 4 : 5;
    if (span < (mm ? 64 : 80)) return mm ? 8 : 10;
    return 20;
}

int32_t SpeedAxisStep(int64_t span) {
    constexpr struct { int64_t below; int32_t step; } kSteps[] = {
        {5, 1}, {10, 2}, {25, 5}, {50, 10}, {100, 20}, {250, 50}};
    for (const auto& s : kSteps) {
        if (span < s.below) return s.step;
    }
    return 100;
}

int64_t StrokeAxisStep(int64_t windowSize, int32_t chartWidth) {
    const int64_t q = windowSize / std::max(1, chartWidth / 100);
    if (q <= 0) return 1;
    int64_t power = 1;  // the largest power of ten not above q
    while (power <= q / 10) power *= 10;
    const double c = static_cast<double>(q) / static_cast<double>(power);
    if (c > 5) return 10 * power;
    if (c > 2) return 5 * power;
    if (c > 1) return 2 * power;
    return power;
}

void DrawChartAxes(gdi::DC& dc) {
    dc.SetTextColor(colAxis);
    dc.SetBkMode(gdi::BkMode::Transparent);
    const gdi::Font previous = printing ? dc.SelectFont(PrintAxisFont()) : dc.CurrentFont();
    DrawOvertravelAxis(dc);
    DrawSpeedAxis(dc);
    DrawStrokeAxis(dc);
    dc.SelectFont(previous);
}

void PlotTrends(gdi::DC& dc) {
    dc.SelectPen(penTrace);
    dc.SetTextAlign(gdi::TextAlign::Center);
    dc.SetBkMode(gdi::BkMode::Transparent);
    if (WindowIsPlottable()) {
        const Scales s = MakeScales();
        if (chartFullRedraw)
            PlotWholeWindow(dc, s);
        else
            PlotNewestStroke(dc, s);
    }
}
