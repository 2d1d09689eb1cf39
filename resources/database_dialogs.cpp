// Templates of the saved-measurement dialogs: Delete Measurements, Open / Save, the folder choosers, the Error box,
// Database Setup with its help, and the review window.
#include "platform/ui/dialog.h"
#include "resources/resources.h"
#include "resources/template_base.h"

namespace {

using ui::Kind;

// Describes the dialogs for saving, opening, reviewing and deleting measurements, and for setting
// up their folders, as plain data. Each builder starts from Base with an id, title and size, then
// lists its controls with id, kind, text, position, size and flags. RegisterDatabaseDialogs hands
// the finished templates to the ui library and has to run before these dialogs are opened. Save
// and Open share one helper for their folder choosers, so a change there moves both.
constexpr uint32_t kFolderCombo = ui::kSort;

ui::DialogTemplate OpenSaveTemplate() {
    ui::DialogTemplate t = Base(IDD_OPEN_SAVE, "Open / Save", 209, 114);
    // The setup button's text is wider than its 50 units allow on one line, so kMultiLine lets it
    // wrap within the height of 21.
    t.controls = {
        {IDC_OPEN, Kind::PushButton, "Open", 45, 16, 50, 21},
        {IDC_SAVE, Kind::PushButton, "Save", 112, 16, 50, 21},
        {IDC_DATABASE_SETUP, Kind::PushButton, "Database Setup", 79, 47, 50, 21, ui::kMultiLine},
        {IDCANCEL, Kind::PushButton, "Close", 79, 92, 50, 15},
    };
    return t;
}

// The three folder choosers of Save and Open, from `top` down, 17 units apart.
void AddFolderCombos(ui::DialogTemplate& t, int comboX, int top) {
    // The label is 46 wide and starts 50 before the combo, which leaves a gap of 4. With the combo
    // at 69, the label runs from 19 to 65.
    const int labelX = comboX - 50;
    const char* labels[] = {"Plant", "Line", "Bodymaker"};
    // Pairs with the labels by position, so both arrays and the loop's count of 3 must change
    // together.
    const int ids[] = {IDC_PLANT_COMBO, IDC_LINE_COMBO, IDC_BODYMAKER_COMBO};
    for (int i = 0; i < 3; ++i) {
        // From a top of 22 the rows fall at 22, 39 and 56.
        const int y = top + 17 * i;
        t.controls.push_back({IDC_STATIC, Kind::Label, labels[i], labelX, y + 2, 46, 8, ui::kRight});
        // The height of 100 far exceeds the 17 between rows because, as in Windows dialog
        // templates, it includes the dropped-down list.
        t.controls.push_back({ids[i], Kind::ComboBox, "", comboX, y, 88, 100, kFolderCombo});
    }
}

ui::DialogTemplate SaveTemplate() {
    ui::DialogTemplate t = Base(IDD_SAVE, "Save", 209, 114);
    // The last row starts at 56, which leaves the buttons at 82 clear of it.
    AddFolderCombos(t, 69, 22);
    t.controls.push_back({IDOK, Kind::DefPushButton, "OK", 45, 82, 50, 14});
    t.controls.push_back({IDCANCEL, Kind::PushButton, "Cancel", 111, 82, 50, 14});
    return t;
}

ui::DialogTemplate SaveErrorTemplate() {
    ui::DialogTemplate t = Base(IDD_SAVE_ERROR, "Error", 212, 90);
    // One label holds both paragraphs, parted by the blank line in its text. It ends at 62, just
    // above the button at 69.
    t.controls = {
        {IDC_STATIC, Kind::Label,
         "Error. Measurement could not be saved because folder could not be opened.\n\n"
         "Check selection for plant, line and bodymaker.",
         14, 10, 184, 52},
        {IDOK, Kind::DefPushButton, "OK", 81, 69, 50, 14},
    };
    return t;
}

ui::DialogTemplate OpenTemplate() {
    ui::DialogTemplate t = Base(IDD_OPEN, "Open a saved measurement", 238, 135);
    // The rows fall at 10, 27 and 44. The Date/Time row below is placed by hand at 63 and keeps
    // the same columns, so moving the choosers means moving it as well.
    AddFolderCombos(t, 74, 10);
    t.controls.push_back({IDC_STATIC, Kind::Label, "Date/Time", 24, 65, 46, 8, ui::kRight});
    // Without kSort the entries keep the order in which the program adds them.
    t.controls.push_back({IDC_DATE_TIME_COMBO, Kind::ComboBox, "", 74, 63, 88, 43});
    // The user never sees this list while it is hidden, but code can still reach it by its id.
    t.controls.push_back(
        {IDC_FILE_NAMES_COMBO, Kind::ComboBox, "", 170, 63, 60, 43, ui::kSort | ui::kHidden});
    t.controls.push_back({IDC_STATIC, Kind::Label,
                          "Note, opening a saved measurement file will delete any measurements "
                          "that are currently held in the buffer.",
                          20, 84, 198, 24, ui::kCenter});
    t.controls.push_back({IDOK, Kind::DefPushButton, "OK", 59, 114, 50, 14});
    t.controls.push_back({IDCANCEL, Kind::PushButton, "Cancel", 118, 114, 50, 14});
    return t;
}

// The buttons' places are set when the window opens (a row under the charts).
ui::DialogTemplate ReviewTemplate() {
    ui::DialogTemplate t = Base(IDD_REVIEW, "Corvane Overtravel Monitor", 400, 300);
    // Set after Base, so these values replace whatever font it chose for this dialog alone.
    t.font = "Arial";
    t.pointSize = 12;
    // The buttons start in one row, 60 apart. IDOK belongs to Open and IDCANCEL to Close, so the
    // dialog's handlers must read them that way.
    t.controls = {
        {IDOK, Kind::DefPushButton, "Open", 10, 270, 50, 20},
        {IDC_REVIEW_SIGNATURE, Kind::PushButton, "Signature", 70, 270, 50, 20},
        {IDC_REVIEW_SETUP, Kind::PushButton, "Setup", 130, 270, 50, 20},
        {IDC_REVIEW_PRINT, Kind::PushButton, "Print", 190, 270, 50, 20},
        {IDCANCEL, Kind::PushButton, "Close", 250, 270, 50, 20},
    };
    return t;
}

ui::DialogTemplate DatabaseSetupTemplate() {
    ui::DialogTemplate t = Base(IDD_DATABASE_SETUP, "Database Setup", 288, 150);
    // Plants and lines report a new selection, as the next column depends on it. The bodymaker
    // list is the end of the chain: it sorts too, but takes no selection and has no kNotify.
    constexpr uint32_t kList = ui::kSort | ui::kNotify;
    // Three columns of 75 units start at 19, 106 and 193, so a control in one column has its twin
    // 87 further on. In the bodymaker range, the second prefix is read-only and has to be filled
    // in by the program. The bottom buttons run from 63 to 225, which leaves 63 on either side.
    t.controls = {
        {IDC_STATIC, Kind::Label, "Plants", 21, 6, 21, 8},
        {IDC_STATIC, Kind::Label, "Lines at selected Plant", 108, 6, 72, 8},
        {IDC_STATIC, Kind::Label, "Bodymakers", 195, 6, 41, 8},
        {IDC_PLANT_LIST, Kind::ListBox, "", 19, 14, 75, 59, kList},
        {IDC_LINE_LIST, Kind::ListBox, "", 106, 14, 75, 59, kList},
        {IDC_BODYMAKER_LIST, Kind::ListBox, "", 193, 14, 75, 59, ui::kSort | ui::kNoSelection},
        {IDC_STATIC, Kind::GroupBox, "Add a Plant", 19, 75, 75, 56, ui::kCenter},
        {IDC_STATIC, Kind::Label, "Plant name", 24, 92, 37, 8},
        {IDC_PLANT_NAME, Kind::Edit, "", 23, 100, 67, 12},
        {IDC_ADD_PLANT, Kind::PushButton, "ADD", 43, 118, 26, 11},
        {IDC_STATIC, Kind::GroupBox, "Add a Line", 106, 75, 75, 56, ui::kCenter},
        {IDC_STATIC, Kind::Label, "to selected Plant", 117, 82, 53, 8},
        {IDC_STATIC, Kind::Label, "Line name", 111, 92, 33, 8},
        {IDC_LINE_NAME, Kind::Edit, "", 110, 100, 67, 12},
        {IDC_ADD_LINE, Kind::PushButton, "ADD", 131, 118, 26, 11},
        {IDC_STATIC, Kind::GroupBox, "Add Bodymakers", 193, 75, 75, 56, ui::kCenter},
        {IDC_STATIC, Kind::Label, "to selected Line", 206, 82, 51, 8},
        {IDC_STATIC, Kind::Label, "from", 203, 92, 14, 8},
        {IDC_FROM_PREFIX, Kind::Edit, "", 221, 91, 19, 12, ui::kRight},
        {IDC_FROM_NUMBER, Kind::Edit, "", 242, 91, 15, 12},
        {IDC_STATIC, Kind::Label, "to", 204, 104, 8, 8, ui::kRight},
        {IDC_TO_PREFIX, Kind::Edit, "", 221, 104, 19, 12, ui::kRight | ui::kReadOnly},
        {IDC_TO_NUMBER, Kind::Edit, "", 242, 104, 15, 12},
        {IDC_ADD_BODYMAKERS, Kind::PushButton, "ADD", 217, 118, 26, 11},
        {IDOK, Kind::DefPushButton, "OK", 63, 134, 50, 14},
        {IDC_DATABASE_HELP, Kind::PushButton, "Help", 119, 134, 50, 14},
        {IDC_KEYBOARD, Kind::PushButton, "Keyboard", 175, 134, 50, 14},
    };
    return t;
}

ui::DialogTemplate DatabaseHelpTemplate() {
    // Has the title and size of the setup dialog but its own id, so the two must be told apart by
    // id.
    ui::DialogTemplate t = Base(IDD_DATABASE_HELP, "Database Setup", 288, 150);
    t.controls = {
        {IDC_STATIC, Kind::Label,
         "The measurements are saved into a database, which is organised into separate folders "
         "for all bodymakers.",
         37, 26, 202, 18},
        {IDC_STATIC, Kind::Label,
         "The folders can be created by \"Adding\" plants, lines and bodymakers. Plants must be "
         "added before lines, and lines before bodymakers.",
         37, 55, 215, 26},
        {IDC_STATIC, Kind::Label,
         "More advanced manipulation of the database (for example, moving files or "
         "renaming/deleting folders) can be done using Windows Explorer.",
         37, 84, 215, 26},
        {IDOK, Kind::DefPushButton, "OK", 119, 117, 50, 14},
    };
    return t;
}

// "Delete all" is the default: Enter deletes everything.
ui::DialogTemplate DeleteTemplate() {
    ui::DialogTemplate t = Base(IDD_DELETE, "Delete Measurements", 217, 127);
    // The ids carry the meaning: IDOK removes everything, while the smaller deletion has an id of
    // its own. The line breaks in the first text need kMultiLine to show.
    t.controls = {
        {IDC_DELETE_LAST, Kind::PushButton, "Delete the last\nmeasurement\nonly", 36, 33, 63, 37,
         ui::kMultiLine},
        {IDOK, Kind::DefPushButton, "Delete all", 117, 33, 63, 37, ui::kMultiLine},
        {IDCANCEL, Kind::PushButton, "Cancel", 88, 96, 41, 15},
    };
    return t;
}

}  // namespace

// A new template in this group needs a line here as well, since its builder is visible only inside
// this file.
void RegisterDatabaseDialogs() {
    ui::RegisterDialogTemplate(DeleteTemplate());
    ui::RegisterDialogTemplate(OpenSaveTemplate());
    ui::RegisterDialogTemplate(SaveTemplate());
    ui::RegisterDialogTemplate(SaveErrorTemplate());
    ui::RegisterDialogTemplate(OpenTemplate());
    ui::RegisterDialogTemplate(ReviewTemplate());
    ui::RegisterDialogTemplate(DatabaseSetupTemplate());
    ui::RegisterDialogTemplate(DatabaseHelpTemplate());
}
