// Templates of the signature window and its information box. The texts are the program's own,
// as its users know them, slips included.
#include "platform/ui/dialog.h"
#include "resources/resources.h"
#include "resources/template_base.h"

namespace {

using ui::Kind;

// About 759 x 470 pixels: the plot is drawn at fixed pixels, so the buttons stand in a column
// to its right, clear of what a zoom erases.
ui::DialogTemplate SignatureTemplate() {
    ui::DialogTemplate t = Base(IDD_SIGNATURE, "Overtravel Profile of Last Stroke", 276, 179);
    t.controls = {
        {IDOK, Kind::DefPushButton, "CLOSE", 239, 150, 35, 14},
        {IDC_ZOOM_IN, Kind::PushButton, "Zoom In", 239, 20, 35, 14},
        {IDC_ZOOM_OUT, Kind::PushButton, "Zoom Out", 239, 40, 35, 14},
        {IDC_SIGNATURE_INFO, Kind::PushButton, "INFO", 239, 80, 35, 14},
    };
    return t;
}

// The window shows either the zero-overtravel text or the other two, in the same place.
ui::DialogTemplate SignatureInfoTemplate() {
    ui::DialogTemplate t = Base(IDD_SIGNATURE_INFO, "Information about the signature", 288, 150);
    t.controls = {
        {IDC_INFO_ZERO_OVERTRAVEL, Kind::Label,
         "The signature shows vibration during the stoke that indicates the bodymaker was "
         "running, but with zero overtravel.",
         44, 24, 200, 34, ui::kHidden},
        {IDC_INFO_SPIKE, Kind::Label,
         "The signature should show the overtravel as a sharp spike at zero on the crank angle "
         "axis, approximately 2 to15 degrees wide depending on the size of the overtravel.",
         44, 24, 200, 34, ui::kHidden},
        {IDC_INFO_NOISE, Kind::Label,
         "As well as the overtravel spike, the signature may show vibration or electrical "
         "noise. Any abnormal movement may indicate wear or a fault with the dome station.",
         44, 66, 200, 42, ui::kHidden},
        {IDOK, Kind::DefPushButton, "OK", 119, 122, 50, 14},
    };
    return t;
}

}  // namespace

void RegisterSignatureDialogs() {
    ui::RegisterDialogTemplate(SignatureTemplate());
    ui::RegisterDialogTemplate(SignatureInfoTemplate());
}
