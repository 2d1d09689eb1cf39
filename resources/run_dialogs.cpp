// Templates of the dialogs the measuring engine shows: the missing board and the wait after a
// reset. The texts are the program's own, as its users know them.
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
        {IDC_STATIC, Kind::Label, "Connect the interface box via the USB cable, then click Reset.",
         20, 30, 248, 10, ui::kCenter},
        {IDC_STATIC, Kind::Label,
         "If this does not work, run the InstaCal program to update the config file. This can "
         "be found in 'All Programs' in the 'Measurement Computing'",
         20, 50, 248, 26, ui::kMultiLine},
        {IDC_STATIC, Kind::Label,
         " folder. After the board has been detected, InstaCal can be closed. The Corvane "
         "program will also need to be restarted.",
         20, 76, 248, 26, ui::kMultiLine},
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
