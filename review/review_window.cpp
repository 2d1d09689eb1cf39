#include "review/review_window.h"

#include "acquisition/run_state.h"
#include "database/measurement_io.h"
#include "database/open_save.h"
#include "database/records.h"
#include "display/palette.h"
#include "layout/screen_layout.h"
#include "platform/os/fatal.h"
#include "platform/ui/app.h"
#include "platform/ui/dc.h"
#include "platform/ui/message_map.h"
#include "resources/resources.h"
#include "review/review_page.h"
#include "setup/setup_apply.h"

namespace {

ReviewActionFn signatureHook = nullptr;
ReviewActionFn printHook = nullptr;

}  // namespace

void SetReviewSignatureWindow(ReviewActionFn show) { signatureHook = show; }
void SetReviewPrint(ReviewActionFn print) { printHook = print; }

void ShowReviewWindow(CWnd* owner) {
    CReviewDlg review(owner);
    review.DoModal();
}

CReviewDlg::CReviewDlg(CWnd* parent) : CDialog(IDD_REVIEW, parent) {}

const ui::MessageMap* CReviewDlg::GetMessageMap() const {
    static const ui::MessageMap map{
        ui::OnMessage(WM_PAINT, &CReviewDlg::OnPaint),
        ui::OnCommand(IDC_REVIEW_SIGNATURE, &CReviewDlg::OnSignature),
        ui::OnCommand(IDC_REVIEW_SETUP, &CReviewDlg::OnSetup),
        ui::OnCommand(IDC_REVIEW_PRINT, &CReviewDlg::OnPrint),
    };
    return &map;
}

BOOL CReviewDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    PlaceLayout();
    return TRUE;
}

// Over the whole main window, caption and frame included, so that no strip of the live screen
// shows beside it; its client area is then the main window's, which the picture's layout was
// made for. Without a main window it takes the screen, where the main window would stand.
void CReviewDlg::PlaceLayout() {
    CRect outer{0, 0, GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYMAXIMIZED)};
    CWnd* main = AfxGetMainWnd();
    if (main && main != this && main->IsCreated() && !main->IsIconic()) main->GetWindowRect(&outer);
    SetWindowPos(&wndTopMost, outer.left, outer.top, outer.Width(), outer.Height(),
                 SWP_SHOWWINDOW);
    const int W = screenLayout.screenWidth;
    const int H = screenLayout.screenHeight;
    const int buttons[kButtonRowSlots] = {IDOK, IDC_REVIEW_SIGNATURE, IDC_REVIEW_SETUP,
                                          IDC_REVIEW_PRINT, IDCANCEL};
    for (int slot = 0; slot < kButtonRowSlots; ++slot) {
        CWnd* b = GetDlgItem(buttons[slot]);
        if (!b) continue;
        const ButtonPlace p = ButtonRowPlace(slot, W, H);
        b->MoveWindow(p.left, p.top, p.width, p.height);
        b->ShowWindow(SW_SHOW);
    }
}

void CReviewDlg::OnPaint() {
    CPaintDC dc(this);
    dc.SelectBrush(brushBackground);
    dc.SelectPen(penNull);
    dc.Rectangle(0, 0, screenLayout.screenWidth, screenLayout.screenHeight);
    DrawReview(dc);
}

// Outside WM_PAINT: what a client DC changes is marked on the window's surface and presented
// with the next frame, so nothing is invalidated (which would paint the page a second time).
void CReviewDlg::Redraw() {
    CClientDC dc(this);
    DrawReview(dc);
}

void CReviewDlg::OnOK() {
    backupOnOpen = false;
    OpenMeasurement(this);
    // Whatever the nested open did, this review is over: a new one, if any, has been shown.
    EndDialog(IDOK);
}

void CReviewDlg::OnCancel() {
    runState.redrawPending = true;
    EndDialog(IDCANCEL);
}

void CReviewDlg::OnSignature() {
    if (!signatureHook) os::Fatal("the review has no signature window (SetReviewSignatureWindow)");
    signatureHook(this);
}

void CReviewDlg::OnPrint() {
    if (!printHook) os::Fatal("the review has no print (SetReviewPrint)");
    printHook(this);
}

void CReviewDlg::OnSetup() {
    const ReviewedFile file{openedMeasurement.fileName, openedMeasurement.fileSize};
    RunReviewSetup(
        this, [&file](const ChartSettings& c) { return WriteReviewDisplaySettings(file, c); },
        [this] { Redraw(); });
}
