// The Setup dialog (130): display unit, chart ranges, alarm limits, strokes shown, sensor
// sensitivity and the two options. It edits copies; the code that opened it applies them after
// "Save" (setup_apply.h).
#pragma once

#include <array>
#include <cstdint>

#include "platform/ui/ui.h"
#include "settings/settings.h"
#include "setup/setup_steps.h"
#include "settings/units.h"

// The five length rows, each held as whole thou, as a shown real and as the box's text.
enum LengthRow { ROW_RANGE_MAX, ROW_RANGE_MIN, ROW_SPEC_TOP, ROW_SPEC_LOW, ROW_DOUBLE_DOME };
inline constexpr int LENGTH_ROWS = 5;

enum class SetupCaller { MainWindow, Review };

class CSetupDlg : public CDialog {
public:
    explicit CSetupDlg(CWnd* parent = nullptr);

    // The caller's filling before the dialog is shown. From the review the show-zero box is
    // left unticked.
    void Fill(const Settings& s, SetupCaller caller);

    // Held values: what the controls show, and what the caller reads back after "Save".
    int unit = -1;  // 0 thou, 1 mm, 2 inch
    std::array<int32_t, LENGTH_ROWS> thou{};
    std::array<float, LENGTH_ROWS> shown{};
    std::array<CString, LENGTH_ROWS> text;
    CString spareText;  // the hidden box 1008
    float sensitivity = 0;
    UINT strokesShown = 0;  // maxStrokes - 1
    int speedMax = 0;
    int speedMin = 0;
    int protection = 0;
    int showZero = 0;
    Accelerator accelerator;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    const ui::MessageMap* GetMessageMap() const override;

private:
    void ShowUnit(int code);
    void StepLength(LengthRow row, int direction);
    void FormatRow(LengthRow row);
    void Redisplay() { UpdateData(FALSE); }

    void OnThou() { ShowUnit(UNITS_THOU); }
    void OnMm() { ShowUnit(UNITS_MM); }
    void OnInch() { ShowUnit(UNITS_INCH); }
    void OnRangeMaxPlus() { StepLength(ROW_RANGE_MAX, +1); }
    void OnRangeMaxMinus() { StepLength(ROW_RANGE_MAX, -1); }
    void OnRangeMinPlus() { StepLength(ROW_RANGE_MIN, +1); }
    void OnRangeMinMinus() { StepLength(ROW_RANGE_MIN, -1); }
    void OnSpecTopPlus() { StepLength(ROW_SPEC_TOP, +1); }
    void OnSpecTopMinus() { StepLength(ROW_SPEC_TOP, -1); }
    void OnSpecLowPlus() { StepLength(ROW_SPEC_LOW, +1); }
    void OnSpecLowMinus() { StepLength(ROW_SPEC_LOW, -1); }
    void OnDoubleDomePlus() { StepLength(ROW_DOUBLE_DOME, +1); }
    void OnDoubleDomeMinus() { StepLength(ROW_DOUBLE_DOME, -1); }
    void OnStrokesPlus();
    void OnStrokesMinus();
    void OnSpeedMaxPlus();
    void OnSpeedMaxMinus();
    void OnSpeedMinPlus();
    void OnSpeedMinMinus();
    void OnSensorSensitivity();
    void OnAbout();
};

// "About" (141), opened by "About Corvane".
class CAboutDlg : public CDialog {
public:
    explicit CAboutDlg(CWnd* parent = nullptr);
};
