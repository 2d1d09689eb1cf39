// Templates of the Setup dialog, its About box, and the sensor sensitivity and calibration
// dialogs. The texts are the program's own, as its users know them.
#include "platform/ui/dialog.h"
#include "resources/resources.h"
#include "resources/template_base.h"

namespace {

using ui::Kind;

// Values that change only through buttons. They keep their Tab stop: with the focus on a box,
// Enter presses the default button.
constexpr uint32_t kReadOnlyBox = ui::kReadOnly | ui::kCenter;

// One row of the Setup dialog: a right-aligned label, a centred box and its "+" and "-".
void AddRow(ui::DialogTemplate& t, int labelId, const char* label, int labelX, int labelWidth,
            int y, int box, int plus, int minus) {
    // The label is 8 high beside a box of 12, so it starts one unit lower. Its right edge is the
    // caller's to keep: 40 + 62, 20 + 82 and 16 + 86 all give 102, two short of the box at 104.
    t.controls.push_back({labelId, Kind::Label, label, labelX, y + 1, labelWidth, 8, ui::kRight});
    // Box and buttons have fixed columns, so rows line up whatever their labels. The box is not
    // read-only, unlike those with kReadOnlyBox, so its style allows typing as well as the
    // buttons.
    t.controls.push_back({box, Kind::Edit, "", 104, y, 24, 12, ui::kCenter});
    t.controls.push_back({plus, Kind::PushButton, "+", 133, y, 17, 12});
    t.controls.push_back({minus, Kind::PushButton, "-", 152, y, 17, 12});
}

// The controls are added in three stages, and their order is kept: the graph range rows, the alarm
// rows, then everything that does not fit the row pattern. Rows are 15 apart and 12 high, which
// leaves 3 between boxes; one more row in a group needs a taller frame and moves what lies below.
ui::DialogTemplate SetupTemplate() {
    ui::DialogTemplate t = Base(IDD_SETUP, "Setup", 288, 150);
    t.controls.push_back({IDC_STATIC, Kind::GroupBox, "Graph Range", 13, 3, 165, 70});
    AddRow(t, IDC_STATIC, "Overtravel Range", 40, 62, 11, IDC_RANGE_MAX, IDC_RANGE_MAX_PLUS,
           IDC_RANGE_MAX_MINUS);
    AddRow(t, IDC_STATIC, "BM Speed Max", 40, 62, 26, IDC_SPEED_MAX, IDC_SPEED_MAX_PLUS,
           IDC_SPEED_MAX_MINUS);
    AddRow(t, IDC_STATIC, "BM Speed Min", 40, 62, 41, IDC_SPEED_MIN, IDC_SPEED_MIN_PLUS,
           IDC_SPEED_MIN_MINUS);
    // This label has an id of its own where most rows use IDC_STATIC, so code can reach it
    // separately from the other labels. The same holds for the double dome row.
    AddRow(t, IDC_STROKES_LABEL, "Max number of strokes", 20, 82, 56, IDC_STROKES,
           IDC_STROKES_PLUS, IDC_STROKES_MINUS);
    // Starts 3 below the first frame, which ends at 3 + 70 = 73. It reaches down to 144, to take
    // in three rows and the protection check box at 131, which is added later with the rest.
    t.controls.push_back({IDC_STATIC, Kind::GroupBox, "Alarms", 13, 76, 165, 68});
    AddRow(t, IDC_STATIC, "Spec Top Limit", 40, 62, 85, IDC_SPEC_TOP, IDC_SPEC_TOP_PLUS,
           IDC_SPEC_TOP_MINUS);
    AddRow(t, IDC_STATIC, "Spec Low Limit", 40, 62, 100, IDC_SPEC_LOW, IDC_SPEC_LOW_PLUS,
           IDC_SPEC_LOW_MINUS);
    AddRow(t, IDC_DOUBLE_DOME_LABEL, "Double Dome Sensitivity", 16, 86, 115, IDC_DOUBLE_DOME,
           IDC_DOUBLE_DOME_PLUS, IDC_DOUBLE_DOME_MINUS);
    // Gathered in a separate vector because assigning a list to t.controls, as the other templates
    // do, would throw away the rows already added. The kGroup on the frame after the unit buttons
    // closes their radio group, so nothing may be put between them carelessly. The hidden controls
    // at the end are disabled as well, so they take neither focus nor clicks.
    const std::vector<ui::ControlTemplate> rest = {
        {IDC_PROTECTION, Kind::CheckBox, "Enable Bodymaker Protection", 48, 131, 110, 10},
        {IDC_STATIC, Kind::GroupBox, "Units", 192, 3, 76, 46},
        // The group's value is the unit code in this order, though "inches" is drawn on top.
        {IDC_UNIT_THOU, Kind::RadioButton, "thou (0.001 inch)", 201, 25, 64, 10, ui::kGroup},
        {IDC_UNIT_MM, Kind::RadioButton, "mm", 201, 37, 38, 10},
        {IDC_UNIT_INCH, Kind::RadioButton, "inches", 201, 12, 48, 11},
        {IDC_SHOW_ZERO_GROUP, Kind::GroupBox, "", 192, 51, 76, 30, ui::kGroup},
        {IDC_SHOW_ZERO, Kind::CheckBox, "Display Zero Overtravel Measurements", 201, 56, 62, 24,
         ui::kMultiLine},
        {IDC_SENSOR_SENSITIVITY, Kind::PushButton, "Sensor Sensitivity", 192, 85, 75, 17,
         ui::kMultiLine},
        {IDC_ABOUT_CORVANE, Kind::PushButton, "About Corvane", 192, 107, 75, 17},
        {IDOK, Kind::DefPushButton, "Save", 192, 129, 32, 14},
        {IDCANCEL, Kind::PushButton, "Cancel", 235, 129, 32, 14},
        {IDC_RANGE_MIN, Kind::Edit, "", 187, 50, 24, 12, ui::kHidden | ui::kDisabled | ui::kCenter},
        {IDC_RANGE_MIN_PLUS, Kind::PushButton, "+", 216, 50, 17, 12, ui::kHidden | ui::kDisabled},
        {IDC_RANGE_MIN_MINUS, Kind::PushButton, "-", 235, 50, 17, 12, ui::kHidden | ui::kDisabled},
        {IDC_SETUP_SPARE_BOX, Kind::Edit, "", 173, 7, 19, 12,
         ui::kHidden | ui::kDisabled | ui::kReadOnly},
        {IDC_OVERTRAVEL_PROFILE, Kind::PushButton, "Overtravel Profile", 161, 7, 75, 17,
         ui::kHidden | ui::kDisabled},
        {IDC_STATIC, Kind::Label, "Min", 48, 83, 12, 8, ui::kHidden | ui::kDisabled},
    };
    // Appending at the end keeps the unit buttons next to each other and in their listed order, on
    // which the group's value depends.
    t.controls.insert(t.controls.end(), rest.begin(), rest.end());
    return t;
}

ui::DialogTemplate AboutTemplate() {
    ui::DialogTemplate t = Base(IDD_ABOUT, "About", 251, 111);
    // The texts are centred in labels 231 wide at x 10, which leaves 10 on both sides of 251, so a
    // longer owner line stays centred. The icon is the one registered under IDI_MAIN with the main
    // dialogs.
    t.controls = {
        {IDC_STATIC, Kind::Icon, "", 120, 11, 21, 20, 0, IDI_MAIN},
        {IDC_STATIC, Kind::Label, "Corvane Overtravel Monitor, version 2.08", 10, 35, 231, 10,
         ui::kCenter},
        {IDC_STATIC, Kind::Label, kOwnerLine, 10, 53, 231, 10, ui::kCenter},
        {IDC_STATIC, Kind::Label, kWebAddress, 10, 71, 231, 10, ui::kCenter},
        {IDOK, Kind::DefPushButton, "OK", 100, 90, 50, 14},
    };
    return t;
}

// Control ids are unique only within a dialog: 1023 is the value box here but the Sensor
// Sensitivity button in Setup, and 1033 is Calibrate here but the minimum speed box there. A
// handler must therefore know which dialog it serves.
ui::DialogTemplate SensitivityTemplate() {
    ui::DialogTemplate t = Base(IDD_SENSITIVITY, "Corvane", 288, 157);
    // Calibrate is the default button, not Save, so Enter in the read-only box goes to the
    // calibration and storing the value takes a deliberate press of Save.
    t.controls = {
        {IDC_STATIC, Kind::Label, "Sensitivity", 78, 11, 40, 8, ui::kRight},
        {IDC_SENSITIVITY_VALUE, Kind::Edit, "", 121, 9, 47, 12, kReadOnlyBox},
        {IDC_STATIC, Kind::Label,
         "Prior to a proper calibration, an approximate sensitivity of 2.6 V/mm will be "
         "reasonably accurate if the gap in front of the sensor (when positioned correctly) is "
         "around 2 mm. If the gap is around 1 mm, a sensitivity of 3.3 V/mm will be more "
         "accurate.",
         44, 26, 205, 33},
        {IDC_STATIC, Kind::Label,
         "Once set, this should remain accurate unless there is a change in the sensor type or "
         "the material that the sensor is pointing at.",
         44, 63, 203, 17},
        {IDC_STATIC, Kind::GroupBox, "", 38, 82, 211, 47},
        {IDC_STATIC, Kind::Label,
         "Select <Change> to change the sensitivity manually, or <Calibrate> to check and, if "
         "necessary, reset the sensor sensitivity.",
         55, 90, 132, 34},
        {IDC_CHANGE, Kind::PushButton, "Change", 192, 91, 39, 14},
        {IDC_CALIBRATE, Kind::DefPushButton, "Calibrate", 192, 109, 39, 14},
        {IDOK, Kind::PushButton, "Save", 91, 136, 39, 14},
        {IDCANCEL, Kind::PushButton, "Cancel", 157, 136, 39, 14},
    };
    return t;
}

// The value box has the same id as in the sensitivity dialog, so the same code can fill either.
// Here OK is the default button, and the value moves only by "+" and "-".
ui::DialogTemplate ManualSensitivityTemplate() {
    ui::DialogTemplate t = Base(IDD_MANUAL_SENSITIVITY, "Corvane", 288, 150);
    t.controls = {
        {IDC_STATIC, Kind::Label, "V/mm", 113, 28, 37, 8, ui::kCenter},
        {IDC_STATIC, Kind::Label, "Sensitivity", 66, 41, 44, 8, ui::kRight},
        {IDC_SENSITIVITY_VALUE, Kind::Edit, "", 113, 39, 37, 12, kReadOnlyBox},
        {IDC_MANUAL_PLUS, Kind::PushButton, "+", 160, 39, 22, 12},
        {IDC_MANUAL_MINUS, Kind::PushButton, "-", 186, 39, 22, 12},
        {IDC_STATIC, Kind::Label, "(Default value is 2.6 V/mm)", 93, 65, 105, 8, ui::kCenter},
        {IDOK, Kind::DefPushButton, "OK", 88, 110, 50, 14},
        {IDCANCEL, Kind::PushButton, "Cancel", 149, 110, 50, 14},
    };
    return t;
}

// There is only OK, centred at 119 + 25 = 144, half of 288; the template offers no Cancel button.
ui::DialogTemplate CalibrationCheckTemplate() {
    ui::DialogTemplate t = Base(IDD_CALIBRATION_CHECK, "Corvane", 288, 151);
    t.controls = {
        {IDC_STATIC, Kind::Label,
         "Calibration must start with the sensor gap within the green band (between 1 and 3V).",
         44, 26, 218, 16},
        {IDC_STATIC, Kind::Label,
         "For calibration, the sensor gap should be set with the locking nuts finger tight only. "
         "Then mark the top of the sensor and locking nuts with a marker pen. This will enable "
         "the sensor to be moved a known distance accurately. ",
         44, 54, 200, 35},
        {IDOK, Kind::DefPushButton, "OK", 119, 111, 50, 14},
    };
    return t;
}

ui::DialogTemplate CalibrateTemplate() {
    ui::DialogTemplate t = Base(IDD_CALIBRATE, "Sensor Sensitivity", 288, 150);
    // Step numbers are labels of their own, ending at 31, so that wrapped text stays indented at
    // 32. The advice in step 1 can be checked for a linear sensor: at 2.6 V/mm, 2 mm adds 5.2 V,
    // and a start at 3 V reads 8.2 V. At 3.5 V/mm it adds 7 V and reads 10 V, above the 9 V limit,
    // while 1 mm reads 6.5 V.
    t.controls = {
        {IDC_STATIC, Kind::Label, "1.", 23, 16, 8, 8},
        {IDC_STATIC, Kind::Label,
         "Increase the sensor gap by a known amount (2mm or 0.080\" recommended).  The sensor "
         "thread pitch of 1mm can be used to work out the distance moved ",
         32, 16, 244, 16},
        {IDC_STATIC, Kind::Label,
         "(2 whole turns equals 2mm). Note, if this produces a reading of greater than 9V, redo "
         "the calibration with a gap increase of 1mm instead.",
         32, 32, 244, 16},
        {IDC_STATIC, Kind::Label,
         "Before starting, go back and set the sensor gap to be within the green band with the "
         "locking nuts finger tight only. Then mark the top of the sensor and locking nuts with "
         "a marker pen. This will enable the sensor to be moved the known distance accurately. ",
         32, 50, 244, 34},
        {IDC_STATIC, Kind::Label, "2.", 23, 90, 8, 8},
        {IDC_STATIC, Kind::Label, "Enter the exact distance moved:", 32, 90, 102, 11},
        {IDC_DISTANCE, Kind::Edit, "", 138, 88, 42, 12, kReadOnlyBox},
        {IDC_DISTANCE_PLUS, Kind::PushButton, "+", 191, 88, 20, 12},
        {IDC_DISTANCE_MINUS, Kind::PushButton, "-", 215, 88, 20, 12},
        {IDC_STATIC, Kind::Label, "3.", 23, 105, 8, 8},
        {IDC_STATIC, Kind::Label, "Select <OK> to take a reading in this position", 32, 105,
         164, 11},
        {IDOK, Kind::DefPushButton, "OK", 83, 122, 50, 14},
        {IDCANCEL, Kind::PushButton, "Cancel", 150, 122, 50, 14},
    };
    return t;
}

// IDOK is labelled "Reset" here and is the default button. The existing value's id, 1027, is also
// the "-" button of the calibration dialog, so the two must not share a handler that goes by id
// alone.
ui::DialogTemplate CalibrationResultTemplate() {
    ui::DialogTemplate t = Base(IDD_CALIBRATION_RESULT, "Corvane", 288, 150);
    t.controls = {
        {IDC_STATIC, Kind::Label, "Sensitivity", 138, 25, 49, 8, ui::kCenter},
        {IDC_STATIC, Kind::Label, "Existing Value", 66, 41, 65, 8, ui::kRight},
        {IDC_EXISTING_VALUE, Kind::Edit, "", 138, 39, 49, 12, kReadOnlyBox},
        {IDC_STATIC, Kind::Label, "New Value", 66, 60, 65, 8, ui::kRight},
        {IDC_NEW_VALUE, Kind::Edit, "", 138, 58, 49, 12, kReadOnlyBox},
        {IDC_STATIC, Kind::Label,
         "Note, the sensitivity should be around 2.5 to 3.5 V/mm. A value outside this range "
         "may indicate that the calibration has not been carried out correctly.",
         42, 86, 205, 27},
        {IDOK, Kind::DefPushButton, "Reset", 82, 128, 50, 14},
        {IDCANCEL, Kind::PushButton, "Cancel", 154, 128, 50, 14},
    };
    return t;
}

}  // namespace

void RegisterSetupDialogs() {
    // The loop takes each template by value on purpose: the elements of a braced list are const,
    // so a move from a reference to them would only copy. A new setup template has to be added to
    // this list, or its id stays unregistered.
    for (ui::DialogTemplate t :
         {SetupTemplate(), AboutTemplate(), SensitivityTemplate(), ManualSensitivityTemplate(),
          CalibrationCheckTemplate(), CalibrateTemplate(), CalibrationResultTemplate()}) {
        ui::RegisterDialogTemplate(std::move(t));
    }
}
