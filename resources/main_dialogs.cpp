// The main window's template, its About box and the close confirmation, the system-menu string
// and the program's icon.
#include "platform/gdi/gdi.h"
#include "platform/ui/cstring.h"
#include "platform/ui/dialog.h"
#include "platform/ui/icon.h"
#include "resources/resources.h"
#include "resources/template_base.h"

namespace {

using ui::Kind;

// Built without Base, unlike the other templates here, so id, caption, size and font are all set
// by hand and a change to Base does not reach this window.
ui::DialogTemplate MainTemplate() {
    ui::DialogTemplate t;
    t.id = IDD_MAIN;
    t.caption = "Corvane Overtavel Monitor";
    t.cx = 320;
    t.cy = 200;
    t.font = "Arial";
    t.pointSize = 12;
    // The visible buttons take no Tab stop, so that Enter reaches the hidden default button.
    const uint32_t visible = ui::kNoTabStop;
    // The visible row is 50 wide at a step of 60, from 10 to 250, and ends at 300 of 320. Reset
    // starts hidden yet carries the no-Tab-stop flag too, because it is shown at times and would
    // then draw the focus away from OK.
    t.controls = {
        {IDC_CLOSE, Kind::PushButton, "Close", 250, 170, 50, 14, visible},
        {IDC_OPEN_SAVE, Kind::PushButton, "Open/Save", 10, 170, 50, 14, visible},
        {IDC_DELETE_DATA, Kind::PushButton, "Delete Data", 70, 170, 50, 14, visible},
        {IDC_SIGNATURE, Kind::PushButton, "Signature", 130, 170, 50, 14, visible},
        {IDC_SETUP, Kind::PushButton, "Setup", 190, 170, 50, 14, visible},
        {IDOK, Kind::DefPushButton, "OK", 10, 10, 50, 14, ui::kHidden},
        {IDC_START, Kind::PushButton, "START", 70, 10, 50, 14, ui::kHidden},
        {IDC_STOP, Kind::PushButton, "STOP", 130, 10, 50, 14, ui::kHidden},
        {IDC_RESET_BOARD, Kind::PushButton, "Reset", 190, 10, 50, 14, ui::kHidden | visible},
    };
    return t;
}

ui::DialogTemplate AboutOvertravelTemplate() {
    ui::DialogTemplate t = Base(IDD_ABOUT_OVERTRAVEL, "About Overtravel", 251, 111);
    // The 0 fills the style field so that IDI_MAIN lands in the icon field after it.
    t.controls = {
        {IDC_STATIC, Kind::Icon, "", 115, 11, 21, 20, 0, IDI_MAIN},
        {IDC_STATIC, Kind::Label, "Corvane Overtravel Monitor Version 2.08", 60, 35, 180, 10},
        {IDC_STATIC, Kind::Label, kOwnerLine, 20, 53, 220, 10},
        {IDC_STATIC, Kind::Label, kWebAddress, 81, 71, 160, 10},
        {IDOK, Kind::DefPushButton, "OK", 100, 90, 50, 14},
    };
    return t;
}

// Neither button is a default one, so the template does not favour losing the data. The frame
// holds CLOSE and the warning, while Cancel stands below it.
ui::DialogTemplate CloseTemplate() {
    ui::DialogTemplate t = Base(IDD_CLOSE, "Corvane", 288, 150);
    t.controls = {
        {IDOK, Kind::PushButton, "CLOSE", 119, 40, 50, 15},
        {IDCANCEL, Kind::PushButton, "Cancel", 119, 125, 50, 14},
        {IDC_STATIC, Kind::GroupBox, "", 44, 26, 199, 70},
        {IDC_STATIC, Kind::Label, "Warning: unsaved data will be lost", 92, 62, 150, 10},
    };
    return t;
}

// Icon 128: a small trend chart on the monitor's colours, with a red spike over a green band.
gdi::Surface MainIcon() {
    gdi::Surface s(32, 32, gdi::Color{255, 255, 80});
    gdi::DC dc(s);
    dc.SelectPen(gdi::Pen::Solid(1, gdi::Color{100, 100, 100}));
    dc.SelectBrush(gdi::Brush::Solid(gdi::Color{0, 255, 255}));
    // Painting order counts: the rectangle's fill would cover the band and the line if it came
    // later. The band starts at x 3, inside the edge at 2, to keep the outline visible.
    dc.Rectangle(2, 4, 30, 28);
    dc.FillRect(gdi::Rect{3, 13, 29, 19}, gdi::Brush::Solid(gdi::Color{0, 255, 0}));
    dc.SelectPen(gdi::Pen::Solid(2, gdi::Color{0, 0, 255}));
    // Only the point at y 8 rises above the band, which spans 13 to 19; the others stay between 15
    // and 17.
    dc.Polyline({{4, 17}, {9, 15}, {13, 16}, {17, 8}, {20, 16}, {25, 15}, {28, 16}});
    return s;
}

}  // namespace

void RegisterMainDialogs() {
    ui::RegisterDialogTemplate(MainTemplate());
    ui::RegisterDialogTemplate(AboutOvertravelTemplate());
    ui::RegisterDialogTemplate(CloseTemplate());
    ui::RegisterString(IDS_ABOUTBOX, "&About Overtravel...");
    // The About templates name this id for their icon controls.
    ui::RegisterIcon(IDI_MAIN, MainIcon());
}
