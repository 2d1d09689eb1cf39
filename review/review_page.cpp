#include "review/review_page.h"

#include <cstdio>
#include <vector>

#include "acquisition/engine.h"
#include "acquisition/run_state.h"
#include "database/display_text.h"
#include "display/charts.h"
#include "display/draw_steps.h"
#include "display/palette.h"
#include "layout/screen_layout.h"
#include "platform/os/numeric.h"
#include "settings/settings.h"

namespace {

// ---- Texts ----------------------------------------------------------------------------------

template <typename... Args>
std::string Format(const char* format, Args... args) {
    char text[128];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

int RoundedThou(float thou) { return num::TruncToInt(double{thou} + 0.5); }

// The review converts with 0.0254 mm per thou, unlike the Setup dialog's 40 thou per mm.
double Millimetres(float thou) { return thou * 0.0254; }
// A single-precision product, as the inch texts have always been computed.
double Inches(float thou) { return double{thou * 0.001f}; }

std::string OvertravelText(float thou, DisplayUnit unit) {
    switch (unit) {
        case DisplayUnit::Thou: return Format("%d thou", RoundedThou(thou));
        case DisplayUnit::Mm: return Format("%.2f mm", Millimetres(thou));
        case DisplayUnit::Inch: return Format("%.3f inch", Inches(thou));
    }
    return {};
}

std::string MeanText(const OpenedMeasurement& m, DisplayUnit unit) {
    const std::string overtravel = OvertravelText(m.meanOvertravel, unit);
    if (m.speedCount == 0) return overtravel;
    return overtravel + Format("  at  %d cpm", m.meanSpeed);
}

// ---- Drawing --------------------------------------------------------------------------------

// The live band's rule: computed and clamped into panelState, drawn only when it lies on the
// chart (a scale without a span has no place for it).
void DrawSpecBand(gdi::DC& dc) {
    const ChartRect& oc = screenLayout.overtravelChart;
    if (!ComputePanelBands(settings.specTopLimit, settings.specLowLimit, settings.graphRangeMax))
        return;
    FillNullPen(dc, oc.left - 1, panelState.specBandTop, oc.left + oc.width + 3,
                panelState.specBandBottom + 1, brushGood);
}

void DrawHeader(gdi::DC& dc, const ReviewTexts& texts) {
    const int H = screenLayout.screenHeight;
    const int x = screenLayout.overtravelChart.left;
    const int y0 = num::TruncToInt(0.02 * H - 1);
    for (int i = 0; i < 3; ++i)
        Text(dc, gdi::TextAlign::Left, colFrame, x, y0 + i * (H / 22), texts.header[i]);
}

void DrawLabels(gdi::DC& dc) {
    const ScreenLayout& l = screenLayout;
    const ChartRect& oc = l.overtravelChart;
    const ChartRect& sc = l.speedChart;
    const int W = l.screenWidth, H = l.screenHeight;
    const int middle = oc.left + oc.width / 2;
    using gdi::TextAlign;
    dc.SelectPen(penFrame);
    Text(dc, TextAlign::Center, colAxis, middle, sc.bottom + 25, "Stroke");
    Text(dc, TextAlign::Left, colAxis, oc.left + 2, oc.Top() - 20, UnitsCaption(settings.units));
    Text(dc, TextAlign::Center, colFrame, num::TruncToInt(oc.left + oc.width - 0.14 * W),
         num::TruncToInt(0.06 * H - 19), "Mean Overtravel");
    Text(dc, TextAlign::Center, colFrame, middle, oc.Top() - 21, "Dome Overtravel");
    Text(dc, TextAlign::Center, colFrame, middle, sc.Top() - 19, "Bodymaker Speed");
}

// "Max" and "Min" right of (x, y) and (x, y + 34), each with its value box and centred value.
void DrawMaxMin(gdi::DC& dc, int x, int y, const std::string& max, const std::string& min) {
    Text(dc, gdi::TextAlign::Right, colFrame, x, y, "Max");
    Text(dc, gdi::TextAlign::Right, colFrame, x, y + 34, "Min");
    Box(dc, x + 5, y - 6, x + 80, y + 22, brushPanel);
    Box(dc, x + 5, y + 28, x + 80, y + 56, brushPanel);
    Text(dc, gdi::TextAlign::Center, colValueText, x + 42, y, max);
    Text(dc, gdi::TextAlign::Center, colValueText, x + 42, y + 34, min);
}

// The mean's box and text, in the header font or, where the text would not fit the box, in the
// largest size of it that does; the context is left as it was.
void DrawMean(gdi::DC& dc, const gdi::Font& font, const std::string& mean) {
    constexpr int kMargin = 2;
    const ChartRect& oc = screenLayout.overtravelChart;
    const int W = screenLayout.screenWidth, H = screenLayout.screenHeight;
    const int right = oc.left + oc.width;
    const gdi::Rect box{num::TruncToInt(right - 0.28 * W), Frac(0.06, H), right, Frac(0.13, H)};
    Box(dc, box.left, box.top, box.right, box.bottom, brushPanel);
    const gdi::Rect inside{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
    const gdi::SavedDC saved(dc);
    const gdi::Font fit = FontToFit(dc, font, mean, inside.Width() - 2 * kMargin);
    dc.SelectFont(fit);
    dc.IntersectClipRect(inside);
    Text(dc, gdi::TextAlign::Center, colValueText, num::TruncToInt(right - 0.14 * W),
         num::TruncToInt(0.07 * H + 1) + (font.Params().height - fit.Params().height) / 2,
         mean);
}

// The chart routines pick their rectangles by `printing`; the window always shows the screen's.
class ScreenTarget {
public:
    ScreenTarget() : was_(printing) { printing = false; }
    ~ScreenTarget() { printing = was_; }
    ScreenTarget(const ScreenTarget&) = delete;
    ScreenTarget& operator=(const ScreenTarget&) = delete;

private:
    bool was_;
};

}  // namespace

// ---- Public ---------------------------------------------------------------------------------

const char* UnitsCaption(int32_t unitsCode) {
    switch (UnitOf(unitsCode)) {
        case DisplayUnit::Thou: return "Units:  0.001 inch";
        case DisplayUnit::Mm: return "Units:  mm";
        case DisplayUnit::Inch: return "Units:  inches";
    }
    return "";
}

std::string ReviewDateText(std::string_view dateTime) {
    const std::string text = DisplayText(dateTime);
    // Where each character begins: DisplayText gives well-formed UTF-8.
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    }
    if (starts.size() < 17) return text;
    return text.substr(0, starts[12]) + " " + text.substr(starts[starts.size() - 5]);
}

ReviewTexts FormatReviewTexts(const OpenedMeasurement& m, int32_t unitsCode) {
    ReviewTexts t;
    t.header = {DisplayText(m.bodymaker) + ", " + DisplayText(m.line), DisplayText(m.plant),
                ReviewDateText(m.dateTime)};
    if (m.strokeCount == 0) return t;
    const DisplayUnit unit = UnitOf(unitsCode);
    t.mean = MeanText(m, unit);
    t.maxOvertravel = OvertravelText(m.maxOvertravel, unit);
    t.minOvertravel = OvertravelText(m.minOvertravel, unit);
    if (m.maxSpeed != -1) {
        t.maxSpeed = Format("%d cpm", m.maxSpeed);
        t.minSpeed = Format("%d cpm", m.minSpeed);
    }
    return t;
}

gdi::Font ReviewHeaderFont(int32_t screenHeight) {
    // The charset and output quality the font once asked for have no counterpart here: text is
    // UTF-8 and always rendered the same way.
    const int weight = screenHeight >= 578 ? gdi::FW_NORMAL : gdi::FW_SEMIBOLD;
    return gdi::Font::Create(gdi::FontSpec{"Arial", screenHeight / 22, weight});
}

void DrawReview(gdi::DC& dc) {
    const ScreenTarget target;
    const gdi::SavedDC saved(dc);
    const ScreenLayout& l = screenLayout;
    const ChartRect& oc = l.overtravelChart;
    const ChartRect& sc = l.speedChart;
    const int W = l.screenWidth, H = l.screenHeight;
    const ReviewTexts texts = FormatReviewTexts(openedMeasurement, settings.units);

    dc.SetBkMode(gdi::BkMode::Transparent);
    FillNullPen(dc, 0, 0, W, num::TruncToInt(0.84 * H - 1), brushBackground);
    const gdi::Font header = ReviewHeaderFont(H);
    dc.SelectFont(header);
    DrawHeader(dc, texts);

    dc.SelectPen(penFrameWide);
    const int separator = num::TruncToInt(0.16 * H + 1);
    dc.MoveTo(0, separator);
    dc.LineTo(W, separator);

    ChartFrame(dc, oc, brushPanel);
    ChartFrame(dc, sc, brushPanel);
    DrawSpecBand(dc);

    dc.SelectFont(SystemFont());
    UpdateAxisState();
    DrawChartAxes(dc);
    DrawLabels(dc);

    DrawMean(dc, header, texts.mean);
    DrawMaxMin(dc, Frac(0.885, W), oc.bottom - oc.height / 2 - 25, texts.maxOvertravel,
               texts.minOvertravel);
    DrawMaxMin(dc, Frac(0.885, W), num::TruncToInt(sc.bottom - sc.height * 0.5 - 25),
               texts.maxSpeed, texts.minSpeed);

    // The whole window, as the live screen's full redraw plots it.
    chartFullRedraw = true;
    PlotTrends(dc);
    UpdatePlotState();
}
