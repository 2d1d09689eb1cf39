// Templates of the Events window and its export. Both are placed by screen fractions when they
// open, so that every control is as large as the main window's buttons on any screen; the
// places here only keep the templates readable.
#include "platform/ui/dialog.h"
#include "platform/ui/cstring.h"
#include "resources/resources.h"
#include "resources/template_base.h"

namespace {

using ui::Kind;

// List order matters here: kGroup on "This shift" opens the period group and kGroup on "Alarms"
// ends it, so a further period button has to stand before "Alarms".
ui::DialogTemplate EventsTemplate() {
    ui::DialogTemplate t = Base(IDD_EVENTS, "Corvane Overtravel Monitor", 400, 300);
    t.font = "Arial";
    t.pointSize = 12;
    // Both rows share their columns, 50 wide and 52 apart: 10, 62, 114 and 166. No control is a
    // default button or carries IDOK; Close is IDCANCEL.
    t.controls = {
        {IDC_EVENTS_SHIFT, Kind::RadioButton, "This shift", 10, 100, 50, 20, ui::kGroup},
        {IDC_EVENTS_TODAY, Kind::RadioButton, "Today", 62, 100, 50, 20},
        {IDC_EVENTS_WEEK, Kind::RadioButton, "7 days", 114, 100, 50, 20},
        {IDC_EVENTS_ALL, Kind::RadioButton, "All", 166, 100, 50, 20},
        {IDC_EVENTS_ALARMS, Kind::CheckBox, "Alarms", 10, 124, 50, 20, ui::kGroup},
        {IDC_EVENTS_MACHINE, Kind::CheckBox, "Machine", 62, 124, 50, 20},
        {IDC_EVENTS_OPERATOR, Kind::CheckBox, "Operator", 114, 124, 50, 20},
        {IDC_EVENTS_LOG, Kind::CheckBox, "Log", 166, 124, 50, 20},
        {IDC_EVENTS_NEWER, Kind::PushButton, "Newer", 340, 150, 50, 20},
        {IDC_EVENTS_OLDER, Kind::PushButton, "Older", 340, 220, 50, 20},
        {IDC_EVENTS_EXPORT, Kind::PushButton, "Export CSV", 10, 270, 50, 20},
        {IDCANCEL, Kind::PushButton, "Close", 250, 270, 50, 20},
    };
    return t;
}

// The period buttons keep the ids and the order they have in the Events window, so one mapping
// from id to period fits both dialogs. The list box's kGroup ends the radio group.
ui::DialogTemplate ExportTemplate() {
    ui::DialogTemplate t = Base(IDD_EVENTS_EXPORT, "Export CSV", 300, 200);
    t.font = "Arial";
    t.pointSize = 12;
    // Four columns of 60, set 70 apart, end at 220 + 60 = 280 of 300. The two buttons span 80 to
    // 220, which leaves 80 on either side.
    t.controls = {
        {IDC_EXPORT_PERIOD_LABEL, Kind::Label, "Strokes and events of", 10, 6, 150, 10},
        {IDC_EVENTS_SHIFT, Kind::RadioButton, "This shift", 10, 18, 60, 20, ui::kGroup},
        {IDC_EVENTS_TODAY, Kind::RadioButton, "Today", 80, 18, 60, 20},
        {IDC_EVENTS_WEEK, Kind::RadioButton, "7 days", 150, 18, 60, 20},
        {IDC_EVENTS_ALL, Kind::RadioButton, "All", 220, 18, 60, 20},
        {IDC_EXPORT_FOLDER_LABEL, Kind::Label, "into the folder", 10, 44, 150, 10},
        {IDC_EXPORT_FOLDERS, Kind::ListBox, "", 10, 56, 280, 110, ui::kNotify | ui::kGroup},
        {IDOK, Kind::DefPushButton, "Write", 80, 174, 60, 20},
        {IDCANCEL, Kind::PushButton, "Cancel", 160, 174, 60, 20},
    };
    return t;
}

}  // namespace

void RegisterEventsDialogs() {
    ui::RegisterDialogTemplate(EventsTemplate());
    ui::RegisterDialogTemplate(ExportTemplate());
    // The ampersand marks the menu entry's access key.
    ui::RegisterString(IDS_EVENTS, "&Events...");
}
