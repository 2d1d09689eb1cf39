/*
 * Keeps the Setup dialog's working copy of the settings, steps it with the plus and minus buttons
 * and exchanges it with the boxes. Fill loads the copy before the dialog opens, and each press
 * then changes a held value and shows it again. A length exists twice, as held thou and as box
 * text, and typing changes only the text. The record is read here but not written; the code that
 * opened the dialog applies the fields after IDOK.
 */
#include "setup/setup_dialog.h"

#include "resources/resources.h"
#include "setup/sensitivity_dialogs.h"

namespace {

// Ties a length row to its text box and to the lowest value its minus button may reach.
struct RowControls {
    int box;
    LengthFloor floor;
};

// In the order of LengthRow.
constexpr std::array<RowControls, LENGTH_ROWS> kRows{{
    {IDC_RANGE_MAX, LengthFloor::None},
    {IDC_RANGE_MIN, LengthFloor::None},
    {IDC_SPEC_TOP, LengthFloor::None},
    {IDC_SPEC_LOW, LengthFloor::Zero},
    {IDC_DOUBLE_DOME, LengthFloor::DoubleDome},
}};

// Disabled when the dialog is opened from the review of a saved measurement.
constexpr int kLiveOnly[] = {
    IDC_PROTECTION,  IDC_STROKES_LABEL,      IDC_STROKES,           IDC_STROKES_PLUS,
    IDC_STROKES_MINUS, IDC_DOUBLE_DOME_LABEL, IDC_DOUBLE_DOME,     IDC_DOUBLE_DOME_PLUS,
    IDC_DOUBLE_DOME_MINUS, IDC_SENSOR_SENSITIVITY, IDC_SHOW_ZERO, IDC_SHOW_ZERO_GROUP,
};

// The order must match LengthRow and kRows. All the values have one type, so a swapped pair would
// compile and show one setting in another's row.
std::array<int32_t, LENGTH_ROWS> LengthsOf(const Settings& s) {
    return {s.graphRangeMax, s.graphRangeMin, s.specTopLimit, s.specLowLimit,
            s.doubleDomeSensitivity};
}

}  // namespace

CAboutDlg::CAboutDlg(CWnd* parent) : CDialog(IDD_ABOUT, parent) {}

CSetupDlg::CSetupDlg(CWnd* parent) : CDialog(IDD_SETUP, parent) {}

// Must run before DoModal. The rows are formatted last because FormatRow needs both the unit and
// the thou.
void CSetupDlg::Fill(const Settings& s, SetupCaller caller) {
    unit = s.units;
    thou = LengthsOf(s);
    sensitivity = s.sensitivity;
    // One less than the record, so 101 is shown as 100; ApplyMainSetup adds the one back. The
    // subtraction is unsigned, so a record value of 0 wraps to the largest value instead of going
    // negative.
    strokesShown = static_cast<UINT>(s.maxStrokes) - 1u;
    speedMax = s.speedMax;
    speedMin = s.speedMin;
    protection = s.protectionEnabled ? 1 : 0;
    // In review the box is always unchecked, and RunReviewSetup does not copy it back.
    showZero = caller == SetupCaller::MainWindow && s.showZeroOvertravel ? 1 : 0;
    // Forgets earlier presses, so the first step is 1 again.
    accelerator = Accelerator{};
    for (int row = 0; row < LENGTH_ROWS; ++row) FormatRow(static_cast<LengthRow>(row));
}

// Call it after each change of thou or unit, or the text goes stale. 80 thou become "80", "2.000"
// or "0.080".
void CSetupDlg::FormatRow(LengthRow row) {
    const LengthUnit u = LengthUnitOf(unit);
    shown[row] = ThouToShown(thou[row], u);
    text[row] = CString(FormatLength(thou[row], u));
}

BOOL CSetupDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (reviewMode) {
        // An id without a control is skipped.
        for (int id : kLiveOnly)
            if (CWnd* c = GetDlgItem(id)) c->EnableWindow(FALSE);
    }
    return TRUE;
}

void CSetupDlg::DoDataExchange(CDataExchange* pDX) {
    // Codes other than thou and millimetres show as inches; -1 (not set) checks nothing.
    int radio = unit == UNITS_THOU || unit == UNITS_MM || unit == -1 ? unit : UNITS_INCH;
    DDX_Radio(pDX, IDC_UNIT_THOU, radio);
    // Only a save copies the button back. When the dialog is merely shown, an unusual code stays
    // in unit as it was.
    if (pDX->m_bSaveAndValidate) unit = radio;
    for (int row = 0; row < LENGTH_ROWS; ++row) DDX_Text(pDX, kRows[row].box, text[row]);
    DDX_Text(pDX, IDC_SETUP_SPARE_BOX, spareText);
    DDX_Text(pDX, IDC_STROKES, strokesShown);
    // Each range check directly follows the exchange of its own box, the order by which MFC's DDV
    // routines know which control failed.
    DDV_MinMaxUInt(pDX, strokesShown, 0, STROKES_SHOWN_MAX);
    DDX_Check(pDX, IDC_PROTECTION, protection);
    DDX_Text(pDX, IDC_SPEED_MAX, speedMax);
    // SpeedMaxPlus stops only at the int32 limit, so it is this check that keeps the range when
    // the dialog is saved.
    DDV_MinMaxInt(pDX, speedMax, 100, 999);
    DDX_Text(pDX, IDC_SPEED_MIN, speedMin);
    DDV_MinMaxInt(pDX, speedMin, 0, 998);
    DDX_Check(pDX, IDC_SHOW_ZERO, showZero);
}

// A unit button drops unsaved length edits: the rows come back from the settings record.
void CSetupDlg::ShowUnit(int code) {
    thou = LengthsOf(settings);
    unit = code;
    for (int row = 0; row < LENGTH_ROWS; ++row) FormatRow(static_cast<LengthRow>(row));
    Redisplay();
}

// The press works on the held value, not on what was typed into the box.
void CSetupDlg::StepLength(LengthRow row, int direction) {
    // Only the way down has a limit per row: spec low stops at 0 and double dome at 1.
    thou[row] = direction > 0 ? LengthPlus(thou[row]) : LengthMinus(thou[row], kRows[row].floor);
    FormatRow(row);
    Redisplay();
}

void CSetupDlg::OnStrokesPlus() {
    // The accelerator is shared with the speed rows, so their presses count in the same run. From
    // 100, nine presses give 109; the tenth raises the step to 10, rounds down to 100 and gives
    // 110.
    strokesShown = StrokesPlus(accelerator, strokesShown);
    Redisplay();
}

void CSetupDlg::OnStrokesMinus() {
    // From 105, ten presses give 95; the eleventh rounds to 100 with the new step and gives 90.
    strokesShown = StrokesMinus(accelerator, strokesShown);
    Redisplay();
}

void CSetupDlg::OnSpeedMaxPlus() {
    speedMax = SpeedMaxPlus(accelerator, speedMax);
    Redisplay();
}

void CSetupDlg::OnSpeedMaxMinus() {
    // The maximum stays at least one above the minimum: with a minimum of 300, a press at 301
    // leaves 301.
    speedMax = SpeedMaxMinus(accelerator, speedMax, speedMin);
    Redisplay();
}

void CSetupDlg::OnSpeedMinPlus() {
    // The same gap is kept from below, so the minimum stops one under the maximum.
    speedMin = SpeedMinPlus(accelerator, speedMin, speedMax);
    Redisplay();
}

void CSetupDlg::OnSpeedMinMinus() {
    // Has no lower limit of its own; a negative speed is refused by the range check on saving.
    speedMin = SpeedMinMinus(accelerator, speedMin);
    Redisplay();
}

void CSetupDlg::OnSensorSensitivity() {
    CSensitivityDlg dlg(sensitivity, unit, this);
    // The new value stays in this dialog until Setup itself is saved.
    if (dlg.DoModal() == IDOK) sensitivity = dlg.sensitivity;
}

void CSetupDlg::OnAbout() {
    CAboutDlg about(this);
    about.DoModal();
}

const ui::MessageMap* CSetupDlg::GetMessageMap() const {
    // A new button needs its entry here, or its handler is not called.
    static const ui::MessageMap map{
        ui::OnCommand(IDC_UNIT_THOU, &CSetupDlg::OnThou),
        ui::OnCommand(IDC_UNIT_MM, &CSetupDlg::OnMm),
        ui::OnCommand(IDC_UNIT_INCH, &CSetupDlg::OnInch),
        ui::OnCommand(IDC_RANGE_MAX_PLUS, &CSetupDlg::OnRangeMaxPlus),
        ui::OnCommand(IDC_RANGE_MAX_MINUS, &CSetupDlg::OnRangeMaxMinus),
        ui::OnCommand(IDC_RANGE_MIN_PLUS, &CSetupDlg::OnRangeMinPlus),
        ui::OnCommand(IDC_RANGE_MIN_MINUS, &CSetupDlg::OnRangeMinMinus),
        ui::OnCommand(IDC_SPEC_TOP_PLUS, &CSetupDlg::OnSpecTopPlus),
        ui::OnCommand(IDC_SPEC_TOP_MINUS, &CSetupDlg::OnSpecTopMinus),
        ui::OnCommand(IDC_SPEC_LOW_PLUS, &CSetupDlg::OnSpecLowPlus),
        ui::OnCommand(IDC_SPEC_LOW_MINUS, &CSetupDlg::OnSpecLowMinus),
        ui::OnCommand(IDC_DOUBLE_DOME_PLUS, &CSetupDlg::OnDoubleDomePlus),
        ui::OnCommand(IDC_DOUBLE_DOME_MINUS, &CSetupDlg::OnDoubleDomeMinus),
        ui::OnCommand(IDC_STROKES_PLUS, &CSetupDlg::OnStrokesPlus),
        ui::OnCommand(IDC_STROKES_MINUS, &CSetupDlg::OnStrokesMinus),
        ui::OnCommand(IDC_SPEED_MAX_PLUS, &CSetupDlg::OnSpeedMaxPlus),
        ui::OnCommand(IDC_SPEED_MAX_MINUS, &CSetupDlg::OnSpeedMaxMinus),
        ui::OnCommand(IDC_SPEED_MIN_PLUS, &CSetupDlg::OnSpeedMinPlus),
        ui::OnCommand(IDC_SPEED_MIN_MINUS, &CSetupDlg::OnSpeedMinMinus),
        ui::OnCommand(IDC_SENSOR_SENSITIVITY, &CSetupDlg::OnSensorSensitivity),
        ui::OnCommand(IDC_ABOUT_CORVANE, &CSetupDlg::OnAbout),
    };
    return &map;
}
