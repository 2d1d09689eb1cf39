// The signature window (138): the last stroke's 1001 samples in volts against crank angle, or
// against time when the stroke has no speed, with five zoom levels around the peak; and its
// information box (142). The main window opens it for the live stroke, the review window for a
// loaded measurement; both leave the samples in signatureBuffer and the rest in runState.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "acquisition/constants.h"
#include "layout/screen_layout.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/dialog.h"

// ---- Geometry and zoom --------------------------------------------------------------------

// The plot box in client pixels: x0 = 70, y0 = 400, w = 580, h = 366.
inline constexpr ChartRect SIGNATURE_PLOT{70, 400, 580, 366};

inline constexpr int SIGNATURE_ZOOM_LEVELS = 5;

// The first and last signatureBuffer index shown at a zoom level, always centred on the peak.
struct ZoomRange {
    int32_t zoomFirst = 0;
    int32_t zoomLast = SIGNATURE_LENGTH - 1;
    friend bool operator==(const ZoomRange&, const ZoomRange&) = default;
};
// Levels outside 0 to 4 are held at the nearest end.
ZoomRange SignatureZoomRange(int level);

// ---- Vertical scale -----------------------------------------------------------------------

// The volt range of one drawing, in single precision as the window keeps it.
struct SignatureScale {
    float plotBottom = 0;
    float plotTop = 0;
    float plotSpan = 0;
};

// From the lowest and highest sample of [zoomFirst, zoomLast], widened to take in the baseline
// and the peak, plus one eighteenth of that range above and below; a flat signature gets half a
// volt either side. Indices are clamped to the buffer.
SignatureScale ComputeSignatureScale(std::span<const uint16_t, SIGNATURE_LENGTH> samples,
                                     int32_t zoomFirst, int32_t zoomLast, int32_t baseline,
                                     uint16_t peak);
// The row of a voltage in the plot box, truncated; false when the span is zero or not finite.
bool SignatureScaleValid(const SignatureScale& scale);
int SignatureRow(const SignatureScale& scale, double volts);

// ---- Horizontal axis ----------------------------------------------------------------------

// At most this many ticks: lastSpeed comes unchecked from measurement files.
inline constexpr int64_t SIGNATURE_MAX_TICKS = 1000;

enum class SignatureAxisKind { Time, CrankAngle };

// The axis of n samples: milliseconds when lastSpeed < 1, else degrees from bottom dead centre.
struct SignatureAxis {
    SignatureAxisKind kind = SignatureAxisKind::Time;
    double range = 0;  // axis units across the plot's width
    double left = 0;   // axis value at the plot's left edge
    int64_t step = 0;
    std::vector<int64_t> ticks;
};
SignatureAxis ComputeSignatureAxis(int32_t n, int32_t lastSpeed);
// The column of an axis value, truncated; the left edge when the range is zero or not finite.
int SignatureColumn(const SignatureAxis& axis, double value);

// ---- Texts --------------------------------------------------------------------------------

// The peak line's label: the overtravel in thou ("%.1f"), millimetres ("%.3f") or inches
// ("%.4f").
std::string SignatureOvertravelLabel(float thou, int32_t unitsCode);
// "Units:  0.001 inch", "Units:  mm" or "Units:  inches".
const char* SignatureUnitsCaption(int32_t unitsCode);
const char* SignatureAxisCaption(SignatureAxisKind kind);

// ---- Drawing ------------------------------------------------------------------------------

// Everything DrawSignature reads, so that a picture can be drawn from any samples.
struct SignatureView {
    std::span<const uint16_t, SIGNATURE_LENGTH> samples;
    bool available = false;
    int32_t zoomFirst = 0;
    int32_t zoomLast = SIGNATURE_LENGTH - 1;
    int32_t baseline = 0;  // A/D code
    uint16_t peak = 0;     // A/D code
    float overtravel = 0;  // thou, the peak line's label
    int32_t speed = NO_SPEED;
    int32_t unitsCode = 0;
};

// The view of signatureBuffer, runState and settings at a zoom range.
SignatureView CurrentSignatureView(ZoomRange zoom);

// What a zoom clears before drawing again, in the face colour: the rectangle (x0 - 55,
// y0 - h - 2) to (x0 + w + 3, y0 + 22) with no outline, which takes in the plot, its reference
// labels and the axis numbers; and, over the same columns, the unit caption's line above it
// and the axis caption's below, which are drawn again too (smoothed text drawn over itself
// would darken). The buttons to the right are left alone.
void EraseSignaturePlot(gdi::DC& dc);

// The plot box with its reference lines, captions, axis and curve. Draws nothing when no
// signature is available. Leaves the DC's state as it found it.
void DrawSignature(gdi::DC& dc, const SignatureView& view);

// ---- Dialogs ------------------------------------------------------------------------------

// "Zoom In" and "Zoom Out" step through the five levels; INFO opens the information box.
//
//   button     level      level after  Zoom In    Zoom Out
//   Zoom In    0 to 2     one up       enabled    enabled
//   Zoom In    3          4            disabled   enabled
//   Zoom In    4          4            disabled   enabled
//   Zoom Out   2 to 4     one down     enabled    enabled
//   Zoom Out   1          0            enabled    disabled
//   Zoom Out   0          0            enabled    enabled
//
// Every press erases the plot and draws it again. Both buttons are enabled when it opens.
class CSignatureDlg : public CDialog {
public:
    explicit CSignatureDlg(CWnd* parent = nullptr);

    int32_t zoomFirst = 0;
    int32_t zoomLast = SIGNATURE_LENGTH - 1;

    BOOL OnInitDialog() override;
    const ui::MessageMap* GetMessageMap() const override;

private:
    void OnPaint();
    void OnZoomIn();
    void OnZoomOut();
    void OnInfo();
    void SetLevel(int level);
    void Redraw();

    int level_ = 0;
};

// Shows what a healthy signature looks like, or, after a zero-overtravel record, why it shows
// only vibration.
class CSignatureInfoDlg : public CDialog {
public:
    explicit CSignatureInfoDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
};

// Runs the signature window modally over `owner`.
void ShowSignatureWindow(CWnd* owner);
