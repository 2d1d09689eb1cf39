/*
 * Shows the sensor sensitivity, steps it by hand and works it out from a calibration move. A
 * calibration takes the voltage in runState as the start, averages the newest ring samples as the
 * end, and divides the change by the distance set in counts. RunCalibration checks the start
 * voltage before it opens the dialog whose OK takes the reading. Each dialog changes its own copy
 * of the value, which its opener takes over after IDOK; the settings record is read here but not
 * written.
 */
#include "setup/sensitivity_dialogs.h"

#include <cmath>
#include <limits>

#include "acquisition/constants.h"
#include "acquisition/run_state.h"
#include "platform/daq/cbw.h"
#include "resources/resources.h"
#include "settings/settings.h"

namespace {

constexpr int kReadingSamples = 20;

}  // namespace

// ---- Arithmetic -------------------------------------------------------------------------------

bool CalibrationBandOk(float startVolts) { return startVolts >= 1.0f && startVolts <= 3.0f; }

// The sum cannot overflow: 20 codes of at most 65535 make 1310700. The integer division drops the
// fraction of a code, so a sum of 40019 gives a mean of 2000.
double RingReadingVolts(const uint16_t* ring, int32_t index) {
    int32_t sum = 0;
    for (int32_t i = 0; i < kReadingSamples; ++i) sum += ring[RingOffset(index, -i)];
    const int32_t mean = sum / kReadingSamples;
    return (mean - daq::kZeroVoltCode) * VOLTS_PER_CODE;
}

// A failed status call and a stopped scan both give an empty result, so callers must test it
// before they use the index.
std::optional<int32_t> RunningScanIndex() {
    int16_t status = SCAN_IDLE;
    int32_t count = 0;
    int32_t index = 0;
    if (cbGetIOStatus(0, &status, &count, &index, AIFUNCTION) != NOERRORS) return std::nullopt;
    if (status != SCAN_RUNNING) return std::nullopt;
    return index;
}

// With 80 counts and a change of 5.2 V, millimetres give 5.2 * 40 / 80 = 2.6 V/mm, while the other
// units give 5.2 / 2.032, about 2.56. A voltage that falls gives a negative result. The counts
// must not be zero; CCalibrateDlg keeps them at CALIBRATION_MIN_COUNTS or more.
float CalibratedSensitivity(double readingVolts, float startVolts, int32_t counts, int unit) {
    const long double change = static_cast<long double>(readingVolts) - startVolts;
    const long double s = unit == UNITS_MM ? change * 40 / counts : change / (counts * 0.0254L);
    return static_cast<float>(s);
}

// Not a number fails both comparisons.
bool CalibrationResultPlausible(float s) {
    return s >= CALIBRATION_MIN_SENSITIVITY && s <= CALIBRATION_MAX_SENSITIVITY;
}

CString CalibrationRefusal(float s) {
    CString text;
    text.Format(
        "The reading gives a sensitivity of %.2f V/mm. A sensor sensitivity must lie between "
        "%.2f and %.2f V/mm, so this value is not used.\n\nThe sensor may not have moved, or "
        "moved the wrong way, or the distance entered is not the distance moved. Check them, "
        "then select <OK> to take the reading again, or <Cancel> to keep the present "
        "sensitivity.",
        static_cast<double>(s), static_cast<double>(CALIBRATION_MIN_SENSITIVITY),
        static_cast<double>(CALIBRATION_MAX_SENSITIVITY));
    return text;
}

// Thou shares the inch form, the same split as in CalibratedSensitivity. The count itself has no
// unit: 10 counts read as 0.25 mm or 0.010 inch.
CString FormatDistance(int32_t counts, int unit) {
    CString text;
    if (unit == UNITS_MM)
        text.Format("%.2f mm", static_cast<double>(static_cast<float>(counts) * 0.025f));
    else
        text.Format("%.3f inch", static_cast<double>(static_cast<float>(counts) * 0.001f));
    return text;
}

CString FormatVoltsPerMm(float sensitivity) {
    CString text;
    text.Format("%.2f V/mm", static_cast<double>(sensitivity));
    return text;
}

// ---- Sensitivity (133) ------------------------------------------------------------------------

CSensitivityDlg::CSensitivityDlg(float s, int u, CWnd* parent)
    : CDialog(IDD_SENSITIVITY, parent), sensitivity(s), unit(u), valueText(FormatVoltsPerMm(s)) {}

BOOL CSensitivityDlg::OnInitDialog() {
    // The text is built before the base class call, so that the first exchange with the box
    // already finds it.
    valueText = FormatVoltsPerMm(sensitivity);
    return CDialog::OnInitDialog();
}

void CSensitivityDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_SENSITIVITY_VALUE, valueText);
}

void CSensitivityDlg::Redisplay() {
    valueText = FormatVoltsPerMm(sensitivity);
    UpdateData(FALSE);
}

void CSensitivityDlg::OnChange() {
    CManualSensitivityDlg manual(sensitivity, this);
    // A cancelled manual setting leaves the value alone, and the redisplay then writes the same
    // text again.
    if (manual.DoModal() == IDOK) sensitivity = manual.sensitivity;
    Redisplay();
}

void CSensitivityDlg::OnCalibrate() {
    // RunCalibration writes to the member only when it returns true, so a false result needs no
    // redisplay.
    if (RunCalibration(this, sensitivity, unit)) Redisplay();
}

const ui::MessageMap* CSensitivityDlg::GetMessageMap() const {
    // Static because the caller gets a pointer to it, which must stay valid after the return.
    static const ui::MessageMap map{
        ui::OnCommand(IDC_CHANGE, &CSensitivityDlg::OnChange),
        ui::OnCommand(IDC_CALIBRATE, &CSensitivityDlg::OnCalibrate),
    };
    return &map;
}

// ---- Manual setting (137) ---------------------------------------------------------------------

CManualSensitivityDlg::CManualSensitivityDlg(float s, CWnd* parent)
    : CDialog(IDD_MANUAL_SENSITIVITY, parent), sensitivity(s) {}

BOOL CManualSensitivityDlg::OnInitDialog() {
    // Each opening starts a new run of presses, so the first steps are hundredths again.
    plusCount = minusCount = 0;
    valueText.Format("%.2f", static_cast<double>(sensitivity));
    return CDialog::OnInitDialog();
}

void CManualSensitivityDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_SENSITIVITY_VALUE, valueText);
}

void CManualSensitivityDlg::Redisplay() {
    valueText.Format("%.2f", static_cast<double>(sensitivity));
    UpdateData(FALSE);
}

// Hundredths for nine presses in a row, tenths from the tenth on.
void CManualSensitivityDlg::OnPlus() {
    // A change of direction ends the other run, so the way back also starts with hundredths.
    minusCount = 0;
    // The count stops at the maximum, since signed overflow is undefined; the step stays at a
    // tenth there.
    if (plusCount < std::numeric_limits<int32_t>::max()) ++plusCount;
    // From 2.60, nine presses reach 2.69 and the tenth gives 2.79.
    sensitivity = static_cast<float>(sensitivity + (plusCount < 10 ? 0.01 : 0.1));
    Redisplay();
}

void CManualSensitivityDlg::OnMinus() {
    plusCount = 0;
    if (minusCount < std::numeric_limits<int32_t>::max()) ++minusCount;
    const double v = sensitivity - (minusCount < 10 ? 0.01 : 0.1);
    // The comparison comes before the value is stored, so a step that would pass the floor ends
    // exactly on it.
    sensitivity = v < SENSITIVITY_FLOOR ? SENSITIVITY_FLOOR : static_cast<float>(v);
    Redisplay();
}

const ui::MessageMap* CManualSensitivityDlg::GetMessageMap() const {
    static const ui::MessageMap map{
        ui::OnCommand(IDC_MANUAL_PLUS, &CManualSensitivityDlg::OnPlus),
        ui::OnCommand(IDC_MANUAL_MINUS, &CManualSensitivityDlg::OnMinus),
    };
    return &map;
}

// ---- Band refusal (135) and result (136) ------------------------------------------------------

CCalibrationCheckDlg::CCalibrationCheckDlg(CWnd* parent) : CDialog(IDD_CALIBRATION_CHECK, parent) {}

CCalibrationResultDlg::CCalibrationResultDlg(CString existing, CString newValue, CWnd* parent)
    : CDialog(IDD_CALIBRATION_RESULT, parent),
      existingText(std::move(existing)),
      newText(std::move(newValue)) {}

void CCalibrationResultDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_EXISTING_VALUE, existingText);
    DDX_Text(pDX, IDC_NEW_VALUE, newText);
}

// ---- Calibration (134) ------------------------------------------------------------------------

CCalibrateDlg::CCalibrateDlg(float s, int u, CWnd* parent)
    : CDialog(IDD_CALIBRATE, parent), sensitivity(s), unit(u) {}

BOOL CCalibrateDlg::OnInitDialog() {
    distanceText = FormatDistance(counts, unit);
    return CDialog::OnInitDialog();
}

void CCalibrateDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_DISTANCE, distanceText);
}

void CCalibrateDlg::Redisplay() {
    distanceText = FormatDistance(counts, unit);
    UpdateData(FALSE);
}

void CCalibrateDlg::OnPlus() {
    // The room is tested before the addition, so the count cannot overflow. One press is 0.05 mm
    // or 0.002 inch.
    if (counts <= std::numeric_limits<int32_t>::max() - 2) counts += 2;
    Redisplay();
}

void CCalibrateDlg::OnMinus() {
    // The floor also keeps the divisor in CalibratedSensitivity above zero.
    counts = counts - 2 < CALIBRATION_MIN_COUNTS ? CALIBRATION_MIN_COUNTS : counts - 2;
    Redisplay();
}

// The run loop is paused while these dialogs are open, so lastSensorVolts is still the voltage
// shown when Setup was opened: the start of the move.
void CCalibrateDlg::OnOK() {
    const std::optional<int32_t> index = RunningScanIndex();
    if (!index) {
        // No scan, no reading: the same refusal as a gap out of band.
        CCalibrationCheckDlg refusal(this);
        refusal.DoModal();
        // Ending with IDCANCEL makes RunCalibration return false, so the caller's value stays as
        // it was.
        EndDialog(IDCANCEL);
        return;
    }
    const double reading = RingReadingVolts(sampleRing.codes, *index);
    const float s = CalibratedSensitivity(reading, runState.lastSensorVolts, counts, unit);
    // Such a value would scale every overtravel wrongly: 0.1 V/mm for a sensor of 2.6 makes
    // them 26 times too large.
    if (!CalibrationResultPlausible(s)) {
        ::MessageBox(this, CalibrationRefusal(s).str(), "Corvane", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CCalibrationResultDlg result(FormatVoltsPerMm(settings.sensitivity), FormatVoltsPerMm(s),
                                 this);
    // When the result is not accepted, the dialog still ends with IDOK, and RunCalibration copies
    // the unchanged value back.
    if (result.DoModal() == IDOK) sensitivity = s;
    EndDialog(IDOK);
}

const ui::MessageMap* CCalibrateDlg::GetMessageMap() const {
    static const ui::MessageMap map{
        ui::OnCommand(IDC_DISTANCE_PLUS, &CCalibrateDlg::OnPlus),
        ui::OnCommand(IDC_DISTANCE_MINUS, &CCalibrateDlg::OnMinus),
    };
    return &map;
}

bool RunCalibration(CWnd* owner, float& sensitivity, int unit) {
    // A start voltage of -1, no reading, lies below the band and is refused here too.
    if (!CalibrationBandOk(runState.lastSensorVolts)) {
        CCalibrationCheckDlg refusal(owner);
        refusal.DoModal();
        return false;
    }
    CCalibrateDlg calibrate(sensitivity, unit, owner);
    if (calibrate.DoModal() != IDOK) return false;
    sensitivity = calibrate.sensitivity;
    return true;
}
