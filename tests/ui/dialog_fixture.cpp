/*
 * Supplies the dialog that the dialog tests drive. The template decides which controls exist,
 * OnInitDialog fills the lists and the combo box, and DoDataExchange carries values between the
 * controls and the public members in either direction. While the dialog runs, the message map
 * routes notifications to handlers that count them, and the tests read those counters and members
 * directly. Row positions, tab order and sizes here are repeated as literals in the tests, so a
 * change must be made in both places.
 */
#include "tests/ui/dialog_fixture.h"

namespace uitest {

using ui::Kind;

// The layout test repeats the 300 by 168 size, the font and the rectangle of the name box, so
// those have to match it.
ui::DialogTemplate TestTemplate() {
    ui::DialogTemplate t;
    t.id = 900;
    t.caption = "Test Dialog";
    t.cx = 300;
    t.cy = 168;
    t.font = "MS Sans Serif";
    t.pointSize = 14;
    // The order of rows is the tab order. kGroup on "thou" opens the radio group and on
    // "Protection" closes it, which makes the held unit 0, 1 or 2 for thou, mm and inches. Rows
    // with IDC_STATIC share one id and cannot be told apart by it.
    t.controls = {
        {IDC_STATIC, Kind::GroupBox, "Values", 6, 2, 142, 96, 0},
        {IDC_STATIC, Kind::Label, "Name", 12, 14, 40, 8, ui::kRight},
        {IDC_NAME, Kind::Edit, "", 56, 12, 84, 12, 0},
        {IDC_STATIC, Kind::Label, "Count", 12, 30, 40, 8, ui::kRight},
        {IDC_COUNT, Kind::Edit, "", 56, 28, 40, 12, ui::kCenter},
        {IDC_STATIC, Kind::Label, "Size", 12, 46, 40, 8, ui::kRight},
        {IDC_SIZE, Kind::Edit, "", 56, 44, 40, 12, ui::kRight},
        {IDC_STATIC, Kind::Label, "Gain", 12, 62, 40, 8, ui::kRight},
        {IDC_GAIN, Kind::Edit, "", 56, 60, 40, 12, 0},
        {IDC_READONLY, Kind::Edit, "2.60 V/mm", 56, 78, 60, 12, ui::kReadOnly | ui::kCenter},
        {IDC_STATIC, Kind::GroupBox, "Units", 154, 2, 70, 52, ui::kCenter},
        {IDC_THOU, Kind::RadioButton, "thou", 162, 13, 56, 11, ui::kGroup},
        {IDC_MM, Kind::RadioButton, "mm", 162, 25, 56, 11, 0},
        {IDC_INCH, Kind::RadioButton, "inches", 162, 37, 56, 11, 0},
        {IDC_PROTECT, Kind::CheckBox, "Protection", 154, 58, 70, 11, ui::kGroup},
        {IDC_ZERO, Kind::CheckBox, "Display Zero Overtravel", 154, 72, 70, 24, ui::kMultiLine},
        {IDC_PLANTS, Kind::ListBox, "", 230, 6, 64, 40, ui::kSort | ui::kNotify | ui::kGroup},
        {IDC_MACHINES, Kind::ListBox, "", 230, 50, 64, 40, ui::kSort | ui::kNoSelection},
        {IDC_STATIC, Kind::Label, "Line", 6, 106, 24, 8, 0},
        {IDC_LINE, Kind::ComboBox, "", 32, 104, 70, 60, ui::kSort},
        {IDC_STATIC, Kind::Icon, "", 110, 102, 0, 0, 0, 128},
        {IDC_STATUS, Kind::Label, "Changed at run time", 140, 104, 90, 8, ui::kCenter},
        {IDC_STATIC, Kind::Label, "A longer text that breaks into lines at its blanks.", 140, 116,
         90, 24, 0},
        {IDC_HIDDEN, Kind::Edit, "hidden", 230, 96, 40, 12, ui::kHidden | ui::kDisabled},
        {IDC_DISABLED, Kind::PushButton, "Disabled", 236, 96, 58, 14, ui::kDisabled},
        {IDC_APPLY, Kind::PushButton, "Apply\nnow", 236, 114, 58, 24, ui::kMultiLine},
        {IDOK, Kind::DefPushButton, "OK", 80, 146, 50, 14, 0},
        {IDCANCEL, Kind::PushButton, "Cancel", 140, 146, 50, 14, 0},
    };
    return t;
}

BOOL CTestDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    auto* plants = GetDlgItemAs<CListBox>(IDC_PLANTS);
    // Sorted without regard to case the rows are Alpha, beta, BM10, BM2, Delta, Gamma, North; a
    // test clicks row 3 to get "BM2".
    for (const char* p : {"North", "beta", "Alpha", "BM10", "BM2", "Gamma", "Delta"})
        plants->AddString(p);
    auto* machines = GetDlgItemAs<CListBox>(IDC_MACHINES);
    for (const char* m : {"BM1", "BM2", "BM3"}) machines->AddString(m);
    auto* lines = GetDlgItemAs<CComboBox>(IDC_LINE);
    for (const char* l : {"Line B", " ", "Line A", "line c"}) lines->AddString(l);
    // After sorting, index 1 is "Line A". A selection made by the program sends no CBN_SELCHANGE,
    // so lineChanges stays 0.
    lines->SetCurSel(1);
    // TRUE leaves the initial focus to the dialog, which gives it to the first tab stop, the name
    // box.
    return TRUE;
}

// Each range check directly follows the transfer of its own box, because a failure puts the focus
// on the box exchanged last. Putting another transfer in between would select the wrong one.
void CTestDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_NAME, name);
    DDX_Text(pDX, IDC_COUNT, count);
    DDV_MinMaxInt(pDX, count, 1, 50);
    DDX_Text(pDX, IDC_SIZE, size);
    DDV_MinMaxUInt(pDX, size, 0, 100000);
    DDX_Text(pDX, IDC_GAIN, gain);
    DDX_Radio(pDX, IDC_THOU, unit);
    DDX_Check(pDX, IDC_PROTECT, protect);
    DDX_Check(pDX, IDC_ZERO, showZero);
    DDX_LBString(pDX, IDC_PLANTS, plant);
    DDX_CBString(pDX, IDC_LINE, line);
}

// Leaves three traces that a test can read: the counter, the status text and the enabled button.
void CTestDlg::OnApply() {
    ++applied;
    SetDlgItemText(IDC_STATUS, "Applied");
    GetDlgItem(IDC_DISABLED)->EnableWindow(TRUE);
}

// The map is built on the first call and shared by all instances, so the returned pointer stays
// valid and a derived dialog can chain to it.
const ui::MessageMap* CTestDlg::GetMessageMap() const {
    static const ui::MessageMap map{
        ui::OnNotify(IDC_NAME, EN_CHANGE, &CTestDlg::OnNameChanged),
        ui::OnNotify(IDC_PLANTS, LBN_SELCHANGE, &CTestDlg::OnPlantChanged),
        ui::OnNotify(IDC_LINE, CBN_SELCHANGE, &CTestDlg::OnLineChanged),
        ui::OnCommand(IDC_APPLY, &CTestDlg::OnApply),
    };
    return &map;
}

}  // namespace uitest
