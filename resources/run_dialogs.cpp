// Templates of the dialogs the measuring engine shows: the missing board and the wait after a
// reset. The texts are the program's own, as its users know them; the missing board's reason
// and what to do about it are this system's, filled in when the dialog opens.
#include "platform/ui/dialog.h"
#include "resources/resources.h"
#include "resources/template_base.h"

namespace {

ui::DialogTemplate HardwareTemplate() {
    using ui::Kind;
    ui::DialogTemplate t = Base(IDD_HARDWARE, "Hardware not detected", 288, 150);
    t.controls = {
        {IDC_HARDWARE_TEXT1, Kind::Label, "The USB interface box has not been detected.",
         20, 14, 248, 10, ui::kCenter},
        {IDC_HARDWARE_FILE, Kind::Label, "", 20, 28, 248, 18, ui::kMultiLine},
        {IDC_HARDWARE_PROBLEM, Kind::Label, "", 20, 50, 248, 34, ui::kMultiLine},
        {IDC_HARDWARE_ACTION, Kind::Label, "", 20, 88, 248, 26, ui::kMultiLine},
        {IDOK, Kind::DefPushButton, "Reset", 70, 120, 60, 16},
        {IDCANCEL, Kind::PushButton, "Cancel", 158, 120, 60, 16},
    };
    return t;
}

ui::DialogTemplate WaitTemplate() {
    using ui::Kind;
    ui::DialogTemplate t = Base(IDD_WAIT, "Please wait...", 220, 80);
    t.controls = {
        {IDC_STATIC, Kind::Label,
         "Please wait about 10 seconds to allow the system to reset and then click OK below.",
         16, 14, 188, 26, ui::kMultiLine | ui::kCenter},
        {IDOK, Kind::DefPushButton, "OK", 80, 54, 60, 16},
    };
    return t;
}

}  // namespace

void RegisterRunDialogs() {
    ui::RegisterDialogTemplate(HardwareTemplate());
    ui::RegisterDialogTemplate(WaitTemplate());
}
