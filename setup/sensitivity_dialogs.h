// The sensor sensitivity dialogs, reached from the Setup dialog's "Sensor Sensitivity": the
// value shown with "Change" and "Calibrate" (133), its manual setting (137), the calibration
// (134) with its result (136), and the refusal when the sensor gap is out of band (135). The
// value they produce goes back to the Setup dialog only.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/ui/ui.h"
#include "settings/settings.h"  // SENSITIVITY_FLOOR: these dialogs never go below it

// A calibration's result is taken only inside this range, both ends included (V/mm). The
// analog proximity sensors that measure a gap of a millimetre or two lie well inside it (the
// default is 2.6); a result outside it comes from a sensor that did not move or moved the
// wrong way, or from a distance entered that was not the distance moved.
inline constexpr float CALIBRATION_MIN_SENSITIVITY = 0.5f;
inline constexpr float CALIBRATION_MAX_SENSITIVITY = 10.0f;
// The known distance of a calibration, in counts of 0.025 mm (millimetres) or 0.001 inch.
inline constexpr int32_t CALIBRATION_START_COUNTS = 80;
inline constexpr int32_t CALIBRATION_MIN_COUNTS = 10;

// ---- Arithmetic -------------------------------------------------------------------------------

// Whether a start voltage lies in the 1 to 3 V band (both ends included; -1 is no reading).
bool CalibrationBandOk(float startVolts);
// The mean of the 20 ring samples ending at `index` (positions taken around the ring), in
// volts.
double RingReadingVolts(const uint16_t* ring, int32_t index);
// The board's current ring index while its scan runs; empty when it is stopped or gone.
std::optional<int32_t> RunningScanIndex();
// (reading - start) per distance moved, in V/mm: a millimetre count is 1/40 mm, any other
// count one thou (0.0254 mm). Computed in extended precision, stored in single.
float CalibratedSensitivity(double readingVolts, float startVolts, int32_t counts, int unit);
bool CalibrationResultPlausible(float sensitivity);
// Why a result outside the range is refused, with the result and the range.
CString CalibrationRefusal(float sensitivity);
// "2.00 mm" or "0.080 inch".
CString FormatDistance(int32_t counts, int unit);
CString FormatVoltsPerMm(float sensitivity);

// ---- Dialogs ----------------------------------------------------------------------------------

class CSensitivityDlg : public CDialog {
public:
    CSensitivityDlg(float sensitivity, int unit, CWnd* parent = nullptr);

    float sensitivity;
    int unit;
    CString valueText;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    const ui::MessageMap* GetMessageMap() const override;

private:
    void Redisplay();
    void OnChange();
    void OnCalibrate();
};

class CManualSensitivityDlg : public CDialog {
public:
    explicit CManualSensitivityDlg(float sensitivity, CWnd* parent = nullptr);

    float sensitivity;
    CString valueText;
    int32_t plusCount = 0;
    int32_t minusCount = 0;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    const ui::MessageMap* GetMessageMap() const override;

private:
    void Redisplay();
    void OnPlus();
    void OnMinus();
};

class CCalibrationCheckDlg : public CDialog {
public:
    explicit CCalibrationCheckDlg(CWnd* parent = nullptr);
};

// "OK" takes the reading at once and shows the result; the dialog then ends with IDOK, its
// sensitivity replaced when the result's "Reset" was pressed. A result outside the plausible
// range is refused with a message and the dialog stays open for another reading.
class CCalibrateDlg : public CDialog {
public:
    CCalibrateDlg(float sensitivity, int unit, CWnd* parent = nullptr);

    float sensitivity;
    int unit;
    int32_t counts = CALIBRATION_START_COUNTS;
    CString distanceText;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* pDX) override;
    const ui::MessageMap* GetMessageMap() const override;

private:
    void Redisplay();
    void OnPlus();
    void OnMinus();
};

class CCalibrationResultDlg : public CDialog {
public:
    CCalibrationResultDlg(CString existing, CString newValue, CWnd* parent = nullptr);

    CString existingText;
    CString newText;

    void DoDataExchange(CDataExchange* pDX) override;
};

// The calibration started by "Calibrate": the band check, then the calibration dialog. True
// when it produced a sensitivity (written into `sensitivity`).
bool RunCalibration(CWnd* owner, float& sensitivity, int unit);
