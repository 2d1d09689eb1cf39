/*
 * Turns the last stroke's samples into a picture and runs the two dialogs around it. A paint or a
 * zoom press has CurrentSignatureView gather the measurement from the global buffers, and
 * DrawSignature works from that view alone: it fixes the index range, derives a volt scale and a
 * horizontal axis from it, and draws through SignatureRow and SignatureColumn. Those geometry
 * functions read no measurement state, so they can be run on any samples. Erasing and drawing
 * share the same plot box and offsets, so a label moved in one has to be moved in the other. The
 * dialog itself keeps just the zoom level and its index range.
 */
#include "signature/signature_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "acquisition/run_state.h"
#include "display/draw_steps.h"
#include "display/palette.h"
#include "platform/os/numeric.h"
#include "platform/ui/dc.h"
#include "platform/ui/message_map.h"
#include "resources/resources.h"
#include "settings/settings.h"

namespace {

constexpr ChartRect P = SIGNATURE_PLOT;

// Each range is symmetric about index 500 and spans 1000, 500, 250, 124 and 62 intervals in turn.
// The ends must stay inside the buffer and apart, since the curve divides by their distance.
constexpr ZoomRange kZoomLevels[SIGNATURE_ZOOM_LEVELS] = {
    {0, 1000}, {250, 750}, {375, 625}, {438, 562}, {469, 531}};

// One eighteenth and one third as the window's single-precision constants have them.
constexpr float kMarginFraction = 0.055555556f;
constexpr double kThird = 0.33333334f;
// Half a volt either side keeps a flat signature off the plot's edges.
constexpr float kFlatMargin = 0.5f;

// In 64 bits: a baseline read from a file may be any int32.
float CodeVolts(int64_t code) {
    // The zero-volt code is subtracted in 64 bits and the product taken in double, so the value is
    // rounded to single precision once, at the end.
    return static_cast<float>(static_cast<double>(code - daq::kZeroVoltCode) * VOLTS_PER_CODE);
}

int32_t ClampIndex(int32_t i) { return std::clamp<int32_t>(i, 0, SIGNATURE_LENGTH - 1); }

// The format must suit the argument after the usual promotions: a float arrives as a double, and a
// 64-bit integer needs a cast to match "%lld". Text past 63 characters is cut off.
std::string Format(const char* format, auto value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

void Enable(const CWnd& dlg, int id, BOOL enable) {
    if (CWnd* button = dlg.GetDlgItem(id)) button->EnableWindow(enable);
}

// ---- Parts of the picture -------------------------------------------------------------------

void DrawReferenceLine(gdi::DC& dc, int y, const std::string& label) {
    // The tick ends 3 pixels left of the plot, clear of the frame, and the label ends 3 pixels
    // further out than the tick. Right alignment makes longer labels grow to the left, into the
    // strip that EraseSignaturePlot clears.
    Segment(dc, penAxis, P.left - 3, y, P.left - 6, y);
    Segment(dc, penAxisDotted, P.left + 2, y, P.left + P.width, y);
    dc.SetTextAlign(gdi::TextAlign::Right);
    dc.TextOut(P.left - 9, y - 7, label);
}

void DrawHorizontalAxis(gdi::DC& dc, const SignatureAxis& axis) {
    dc.SetTextAlign(gdi::TextAlign::Center);
    for (int64_t t : axis.ticks) {
        const int x = SignatureColumn(axis, static_cast<double>(t));
        Segment(dc, penAxis, x, P.bottom, x, P.bottom + 5);
        Segment(dc, penAxisDotted, x, P.bottom - 6, x, P.Top());
        dc.TextOut(x, P.bottom + 7, Format("%lld", static_cast<long long>(t)));
    }
    // Relies on the centred alignment set above, which puts the caption's middle at column 360.
    dc.TextOut(P.left + P.width / 2, P.bottom + 25, SignatureAxisCaption(axis.kind));
}

void DrawCurve(gdi::DC& dc, const SignatureView& v, const SignatureScale& scale) {
    // Must be above zero, because each column is divided by it; DrawSignature returns before this
    // call when the range is a single sample.
    const int64_t n = int64_t{v.zoomLast} - v.zoomFirst;
    std::vector<gdi::Point> points;
    points.reserve(static_cast<size_t>(n + 1));
    for (int64_t i = v.zoomFirst; i <= v.zoomLast; ++i) {
        // Multiplying before dividing spreads the rounding over the whole width, so the last
        // sample lands exactly on column 650. Index 500 lands on column 360 at every zoom level:
        // 70 + 580 x 500 / 1000 and 70 + 580 x 31 / 62 agree.
        const int x = static_cast<int>(P.left + int64_t{P.width} * (i - v.zoomFirst) / n);
        points.push_back({x, SignatureRow(scale, CodeVolts(v.samples[static_cast<size_t>(i)]))});
    }
    dc.SelectPen(penTrace);
    dc.Polyline(points);
}

}  // namespace

// ---- Geometry and zoom ----------------------------------------------------------------------

ZoomRange SignatureZoomRange(int level) {
    return kZoomLevels[std::clamp(level, 0, SIGNATURE_ZOOM_LEVELS - 1)];
}

// ---- Vertical scale -------------------------------------------------------------------------

SignatureScale ComputeSignatureScale(std::span<const uint16_t, SIGNATURE_LENGTH> samples,
                                     int32_t zoomFirst, int32_t zoomLast, int32_t baseline,
                                     uint16_t peak) {
    // The ends may come in either order. After this first <= last, so the search below covers at
    // least one sample.
    const int32_t first = ClampIndex(std::min(zoomFirst, zoomLast));
    const int32_t last = ClampIndex(std::max(zoomFirst, zoomLast));
    const auto [lowest, highest] =
        std::minmax_element(samples.begin() + first, samples.begin() + last + 1);
    // The common 64-bit type lets a 16-bit sample be compared with a signed baseline, which may be
    // negative or far beyond any sample.
    const float low = CodeVolts(std::min<int64_t>(*lowest, baseline));
    const float high = CodeVolts(std::max<int64_t>(*highest, peak));
    // With 0 V lowest and 1.8 V highest the margin is 0.1 V, so the plot runs from about -0.1 V to
    // 1.9 V. When both are equal, the fixed margin gives a span of 1 V instead of zero.
    const float margin = high == low ? kFlatMargin : (high - low) * kMarginFraction;
    SignatureScale s;
    s.plotTop = high + margin;
    s.plotBottom = low - margin;
    s.plotSpan = s.plotTop - s.plotBottom;
    return s;
}

bool SignatureScaleValid(const SignatureScale& scale) {
    return std::isfinite(scale.plotSpan) && scale.plotSpan != 0;
}

int SignatureRow(const SignatureScale& scale, double volts) {
    if (!SignatureScaleValid(scale)) return P.bottom;
    // Rows count downwards, so the height is subtracted from the bottom row. With plotBottom -1
    // and plotSpan 2, 0 V falls on row 400 - 1 x 366 / 2 = 217, and 1 V on the top row, 34.
    return num::TruncToInt(P.bottom - (volts - scale.plotBottom) * P.height / scale.plotSpan);
}

// ---- Horizontal axis ------------------------------------------------------------------------

SignatureAxis ComputeSignatureAxis(int32_t n, int32_t lastSpeed) {
    SignatureAxis a;
    if (lastSpeed < 1) {
        a.kind = SignatureAxisKind::Time;
        // Single precision, as the window keeps them. The left edge, -n x 0.05 in float, is
        // exactly half the range negated; one rounding instead of two also keeps GCC 12's SLP
        // vectoriser from pairing them and dropping both roundings.
        a.range = static_cast<float>(n * 0.1);
        // Zero sits in the middle, so 1000 samples run from -50 to 50 ms. The step is 40 and the
        // ticks are -40, 0 and 40.
        a.left = -a.range / 2;
        a.step = num::TruncToInt64(a.range * 0.4);
        a.ticks = {-a.step, 0, a.step};
        return a;
    }
    a.kind = SignatureAxisKind::CrankAngle;
    // One sample is lastSpeed x 0.0006 degrees of crank. Whole products divided once, so that
    // 300 cpm over 1000 samples spans exactly 180 degrees and not a hair less.
    a.range = static_cast<double>(n) * lastSpeed * 6 / 10000;
    a.left = -a.range / 2;
    // About a third of the range picks the step from the 1, 2, 5 series. The single-precision
    // third is slightly above 1/3, so 180 degrees gives just over 60 and truncates to 60, not 59;
    // that selects a step of 50.
    const int64_t g = num::TruncToInt64(a.range * kThird);
    a.step = g < 3 ? 1 : g < 6 ? 2 : g < 11 ? 5 : g < 21 ? 10 : g < 51 ? 20 : g < 101 ? 50 : 100;
    const int64_t o = num::TruncToInt64(a.range / 2);
    // Integer division truncates toward zero, so the first tick is a multiple of the step that
    // still lies inside the plot: for 180 degrees, -90 / 50 is -1 and the ticks are -50, 0 and 50.
    // The size test bounds the loop when the speed is huge.
    for (int64_t t = (-o / a.step) * a.step;
         t <= o && static_cast<int64_t>(a.ticks.size()) < SIGNATURE_MAX_TICKS; t += a.step)
        a.ticks.push_back(t);
    return a;
}

int SignatureColumn(const SignatureAxis& axis, double value) {
    if (!std::isfinite(axis.range) || axis.range == 0) return P.left;
    // Axis value 0 falls on column 70 + 290 = 360, the same column where DrawCurve puts index 500,
    // which keeps the peak over the zero tick.
    return num::TruncToInt(P.left + (value - axis.left) * P.width / axis.range);
}

// ---- Texts ----------------------------------------------------------------------------------

std::string SignatureOvertravelLabel(float thou, int32_t unitsCode) {
    // 4.5 thou reads "4.5", "0.114" or "0.0045".
    switch (UnitOf(unitsCode)) {
        case DisplayUnit::Thou: return Format("%.1f", double{thou});
        case DisplayUnit::Mm: return Format("%.3f", thou * 0.0254);
        case DisplayUnit::Inch: return Format("%.4f", thou * 0.001);
    }
    return {};
}

const char* SignatureUnitsCaption(int32_t unitsCode) {
    switch (UnitOf(unitsCode)) {
        case DisplayUnit::Thou: return "Units:  0.001 inch";
        case DisplayUnit::Mm: return "Units:  mm";
        case DisplayUnit::Inch: return "Units:  inches";
    }
    return "";
}

const char* SignatureAxisCaption(SignatureAxisKind kind) {
    return kind == SignatureAxisKind::Time ? "Time ( ms )"
                                           : "Crank Angle (degrees from Bottom Dead Centre)";
}

// ---- Drawing --------------------------------------------------------------------------------

SignatureView CurrentSignatureView(ZoomRange zoom) {
    // The span refers to the global buffer and copies no samples, so a view shows whatever the
    // buffer holds when it is drawn.
    SignatureView v{std::span<const uint16_t, SIGNATURE_LENGTH>(signatureBuffer.samples)};
    v.available = runState.signatureAvailable;
    v.zoomFirst = zoom.zoomFirst;
    v.zoomLast = zoom.zoomLast;
    v.baseline = runState.lastBaseline;
    v.peak = runState.lastPeak;
    v.overtravel = runState.signatureOvertravel;
    v.speed = runState.lastSpeed;
    v.unitsCode = settings.units;
    return v;
}

void EraseSignaturePlot(gdi::DC& dc) {
    gdi::SavedDC saved(dc);
    dc.SelectBrush(brushDialogFace);
    dc.SelectPen(penNull);
    const int left = P.left - 55, right = P.left + P.width + 3;
    dc.Rectangle(left, P.Top() - 2, right, P.bottom + 22);
    // The null pen filled columns left to right - 2 and rows up to y0 + 20.
    dc.SelectFont(SystemFont());
    // The caption's height depends on the selected font, so this must be the font DrawSignature
    // writes with.
    const int cell = dc.GetTextMetrics().height;
    // The right edge is exclusive here, so right - 1 ends on the same last column as the rectangle
    // above.
    dc.FillRect(gdi::Rect{left, P.Top() - 23, right - 1, P.Top() - 2}, brushDialogFace);
    dc.FillRect(gdi::Rect{left, P.bottom + 21, right - 1, P.bottom + 25 + cell}, brushDialogFace);
}

void DrawSignature(gdi::DC& dc, const SignatureView& view) {
    if (!view.available) return;
    gdi::SavedDC saved(dc);
    dc.SelectBrush(brushPanel);
    dc.SelectPen(penFrame);
    dc.Rectangle(P.left - 2, P.Top() - 2, P.left + P.width + 3, P.bottom + 3);

    // The copy carries the ordered, clamped ends on to DrawCurve, which indexes the samples
    // without checks of its own.
    SignatureView v = view;
    v.zoomFirst = ClampIndex(std::min(view.zoomFirst, view.zoomLast));
    v.zoomLast = ClampIndex(std::max(view.zoomFirst, view.zoomLast));
    const int32_t n = v.zoomLast - v.zoomFirst;
    const SignatureScale scale = ComputeSignatureScale(v.samples, v.zoomFirst, v.zoomLast,
                                                       v.baseline, v.peak);
    // The frame is already drawn, so a range without width or a scale without span leaves an empty
    // box.
    if (n == 0 || !SignatureScaleValid(scale)) return;

    dc.SelectFont(SystemFont());
    dc.SetTextColor(colAxis);
    dc.SetBkMode(gdi::BkMode::Transparent);
    DrawReferenceLine(dc, SignatureRow(scale, CodeVolts(v.baseline)), "0");
    DrawReferenceLine(dc, SignatureRow(scale, CodeVolts(v.peak)),
                      SignatureOvertravelLabel(v.overtravel, v.unitsCode));
    // DrawReferenceLine leaves right alignment behind, which would put this caption to the left of
    // the plot.
    dc.SetTextAlign(gdi::TextAlign::Left);
    dc.TextOut(P.left, P.Top() - 23, SignatureUnitsCaption(v.unitsCode));
    DrawHorizontalAxis(dc, ComputeSignatureAxis(n, v.speed));
    // Comes last so that the trace lies over the dotted lines.
    DrawCurve(dc, v, scale);
}

// ---- The signature window (138) -------------------------------------------------------------

CSignatureDlg::CSignatureDlg(CWnd* parent) : CDialog(IDD_SIGNATURE, parent) {}

const ui::MessageMap* CSignatureDlg::GetMessageMap() const {
    // Static, so the returned pointer stays valid after the call.
    static const ui::MessageMap map{
        ui::OnMessage(WM_PAINT, &CSignatureDlg::OnPaint),
        ui::OnCommand(IDC_ZOOM_IN, &CSignatureDlg::OnZoomIn),
        ui::OnCommand(IDC_ZOOM_OUT, &CSignatureDlg::OnZoomOut),
        ui::OnCommand(IDC_SIGNATURE_INFO, &CSignatureDlg::OnInfo),
    };
    return &map;
}

BOOL CSignatureDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetLevel(0);
    return TRUE;
}

// The one place that changes the level, so the index range used for painting cannot drift from the
// level the buttons test.
void CSignatureDlg::SetLevel(int level) {
    level_ = std::clamp(level, 0, SIGNATURE_ZOOM_LEVELS - 1);
    const ZoomRange r = SignatureZoomRange(level_);
    zoomFirst = r.zoomFirst;
    zoomLast = r.zoomLast;
}

void CSignatureDlg::OnPaint() {
    CPaintDC dc(this);
    DrawSignature(dc, CurrentSignatureView({zoomFirst, zoomLast}));
}

// Outside WM_PAINT: the client DC's changes reach the screen with the next frame.
void CSignatureDlg::Redraw() {
    CClientDC dc(this);
    // DrawSignature repaints just the inside of the frame, so without this the old labels and axis
    // numbers would remain under the new ones.
    EraseSignaturePlot(dc);
    DrawSignature(dc, CurrentSignatureView({zoomFirst, zoomLast}));
}

void CSignatureDlg::OnZoomIn() {
    if (level_ < SIGNATURE_ZOOM_LEVELS - 1) {
        SetLevel(level_ + 1);
        if (level_ == SIGNATURE_ZOOM_LEVELS - 1) Enable(*this, IDC_ZOOM_IN, FALSE);
    }
    // Needed after a step up from level 0, where Zoom Out may have been disabled.
    Enable(*this, IDC_ZOOM_OUT, TRUE);
    Redraw();
}

void CSignatureDlg::OnZoomOut() {
    if (level_ > 0) {
        SetLevel(level_ - 1);
        // Only a step that arrives at level 0 disables the button. It starts out enabled there,
        // and a press then just redraws.
        if (level_ == 0) Enable(*this, IDC_ZOOM_OUT, FALSE);
    }
    Enable(*this, IDC_ZOOM_IN, TRUE);
    Redraw();
}

void CSignatureDlg::OnInfo() {
    CSignatureInfoDlg info(this);
    info.DoModal();
}

void ShowSignatureWindow(CWnd* owner) {
    CSignatureDlg dlg(owner);
    dlg.DoModal();
}

// ---- Information (142) ----------------------------------------------------------------------

CSignatureInfoDlg::CSignatureInfoDlg(CWnd* parent) : CDialog(IDD_SIGNATURE_INFO, parent) {}

BOOL CSignatureInfoDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // A zero-overtravel record holds vibration only: the spike texts would not fit it.
    const bool zeroOvertravel = runState.lastOvertravel == 0;
    for (const int id : {IDC_INFO_ZERO_OVERTRAVEL, IDC_INFO_SPIKE, IDC_INFO_NOISE}) {
        // The comparison is true for the zero-overtravel text after such a record, and for the
        // other two texts after any other. Nothing is hidden here, so all three must start hidden
        // in the dialog template.
        const bool shown = (id == IDC_INFO_ZERO_OVERTRAVEL) == zeroOvertravel;
        if (CWnd* text = GetDlgItem(id); text && shown) text->ShowWindow(SW_SHOW);
    }
    return TRUE;
}
