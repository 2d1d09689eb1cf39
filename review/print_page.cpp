#include "review/print_page.h"

#include <cmath>
#include <memory>
#include <string>
#include <string_view>

#include "acquisition/engine.h"
#include "acquisition/run_state.h"
#include "display/charts.h"
#include "display/draw_steps.h"
#include "display/palette.h"
#include "layout/screen_layout.h"
#include "platform/os/numeric.h"
#include "platform/ui/message_box.h"
#include "platform/ui/print.h"
#include "review/review_page.h"
#include "settings/settings.h"

namespace {

using gdi::TextAlign;

// ---- The page's pieces ----------------------------------------------------------------------

// Rows of the statistics under the speed chart: "Max", then "Min".
constexpr int kMaxRow = 650;
constexpr int kMinRow = 685;
constexpr int kMiddle = 290;  // the centre of the title, the header and the mean

gdi::Font PageFont(const char* face, int height, int weight, bool underline = false) {
    // The charset and quality asked for once have no counterpart here, as on the review page.
    return gdi::Font::Create(gdi::FontSpec{face, height, weight, false, underline});
}

// The overtravel chart's spec band, in floating point from the limits; left out when it lies
// off the chart or the scale has no span. Unlike the screen's, it is not kept in panelState.
void DrawSpecBand(gdi::DC& dc, const ChartRect& p) {
    const double zero = screenLayout.zeroOffset;
    const double span = settings.graphRangeMax - zero;
    if (!std::isfinite(span) || span == 0) return;
    const auto row = [&](int32_t limit) {
        return p.bottom - num::TruncToInt(p.height * (limit - zero) / span);
    };
    int top = row(settings.specTopLimit), bottom = row(settings.specLowLimit);
    if (!(top < p.bottom && bottom > p.Top())) return;
    if (top < p.Top() + 1) top = p.Top() + 1;
    if (bottom > p.bottom - 1) bottom = p.bottom - 1;
    dc.SelectPen(penNull);
    dc.SelectBrush(brushPrintBand);
    dc.Rectangle(p.left - 1, top, p.left + p.width + 3, bottom + 1);
}

// "Max" and "Min" right-aligned at x, each with its box, still empty, to the right.
void StatisticsColumn(gdi::DC& dc, int x) {
    Text(dc, TextAlign::Right, colFrame, x, kMaxRow, "Max");
    Text(dc, TextAlign::Right, colFrame, x, kMinRow, "Min");
    Box(dc, x + 5, kMaxRow - 6, x + 80, kMaxRow + 22, brushPrintPanel);
    Box(dc, x + 5, kMinRow - 6, x + 80, kMinRow + 22, brushPrintPanel);
}

void StatisticsValues(gdi::DC& dc, int x, const std::string& max, const std::string& min) {
    Text(dc, TextAlign::Center, colValueText, x + 42, kMaxRow, max);
    Text(dc, TextAlign::Center, colValueText, x + 42, kMinRow, min);
}

// The chart routines pick the print rectangles and font while this lives.
class PrintTarget {
public:
    PrintTarget() { printing = true; }
    ~PrintTarget() { printing = false; }
    PrintTarget(const PrintTarget&) = delete;
    PrintTarget& operator=(const PrintTarget&) = delete;
};

}  // namespace

// ---- Public ---------------------------------------------------------------------------------

void DrawPrintPage(gdi::DC& dc) {
    const gdi::SavedDC saved(dc);
    const ChartRect& p = screenLayout.printOvertravelChart;
    const ChartRect& q = screenLayout.printSpeedChart;
    const ReviewTexts texts = FormatReviewTexts(openedMeasurement, settings.units);
    const gdi::Font title = PageFont("Arial", 20, gdi::FW_MEDIUM, true);
    const gdi::Font heading = PageFont("Arial", 20, gdi::FW_MEDIUM);
    const gdi::Font small = PageFont("MS Sans Serif", 14, gdi::FW_LIGHT);
    const int middle = p.left + p.width / 2;

    dc.SetBkMode(gdi::BkMode::Transparent);
    dc.SelectPen(penNull);
    dc.SelectFont(title);
    Text(dc, TextAlign::Center, colFrame, kMiddle, 0, "Corvane Overtravel Monitor");
    dc.SelectFont(heading);
    const int headerRows[] = {40, 61, 82};
    for (int i = 0; i < 3; ++i)
        Text(dc, TextAlign::Center, colFrame, kMiddle, headerRows[i], texts.header[i]);

    ChartFrame(dc, p, brushPrintPanel);
    ChartFrame(dc, q, brushPrintPanel);
    DrawSpecBand(dc, p);
    UpdateAxisState();
    DrawChartAxes(dc);

    dc.SelectFont(small);
    dc.SelectPen(penFrame);
    Text(dc, TextAlign::Center, colAxis, middle, q.bottom + 25, "Stroke");
    Text(dc, TextAlign::Left, colAxis, p.left + 2, p.Top() - 20, UnitsCaption(settings.units));
    Text(dc, TextAlign::Center, colFrame, kMiddle, 128, "Mean Overtravel");
    Text(dc, TextAlign::Center, colFrame, middle, p.Top() - 21, "Dome Overtravel");
    Text(dc, TextAlign::Center, colFrame, middle, q.Top() - 19, "Bodymaker Speed");
    // Column headings of the statistics, over the middle of each column's boxes.
    Text(dc, TextAlign::Center, colFrame, 212, 622, "Dome Overtravel");
    Text(dc, TextAlign::Center, colFrame, 402, 622, "Bodymaker Speed");

    Box(dc, 180, 145, 400, 175, brushPrintPanel);
    StatisticsColumn(dc, 170);
    dc.SelectFont(heading);
    Text(dc, TextAlign::Center, colValueText, kMiddle, 150, texts.mean);
    dc.SelectFont(small);
    StatisticsValues(dc, 170, texts.maxOvertravel, texts.minOvertravel);
    StatisticsColumn(dc, 360);
    // Empty texts when the measurement knows no speed: the boxes stay empty.
    StatisticsValues(dc, 360, texts.maxSpeed, texts.minSpeed);

    // The whole window, as the review plots it.
    chartFullRedraw = true;
    PlotTrends(dc);
    UpdatePlotState();
}

bool PrintPage(CPrinterDC& dc) {
    const int w = dc.GetDeviceCaps(HORZRES), h = dc.GetDeviceCaps(VERTRES);
    // Without a printable area there is no scale to draw at: as good as a failed start.
    if (w <= 0 || h <= 0) return false;
    if (dc.StartDoc(DOCINFO{kPrintJobName}) <= 0) return false;
    if (dc.StartPage() <= 0) {
        dc.AbortDoc();
        return false;
    }
    {
        const PrintTarget target;
        const gdi::SavedDC saved(dc);
        dc.SetMapMode(gdi::MapMode::Isotropic);
        dc.SetViewportOrg(num::TruncToInt(w / 16.0), num::TruncToInt(h / 12.0));
        dc.SetViewportExt(num::TruncToInt(0.91 * w), num::TruncToInt(0.91 * h));
        dc.SetWindowExt(kPrintWindowExt.cx, kPrintWindowExt.cy);
        DrawPrintPage(dc);
    }
    if (dc.EndPage() <= 0) {
        dc.AbortDoc();
        return false;
    }
    return dc.EndDoc() > 0;
}

void PrintMeasurement(CWnd* owner) {
    CPrintDialog dialog(owner);
    dialog.Setup().file = kPrintFile;
    if (dialog.DoModal() != IDOK) return;
    const std::unique_ptr<CPrinterDC> dc = dialog.GetPrinterDC();
    if (!PrintPage(*dc)) MessageBox(owner, kPageNotPrinted, "Corvane", MB_OK | MB_ICONEXCLAMATION);
}
