// The review window: an opened measurement full-screen over the main window, with Open,
// Signature, Setup, Print and Close along the bottom.
#pragma once

#include "platform/ui/dialog.h"

class CReviewDlg : public CDialog {
public:
    explicit CReviewDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    // "Open": another measurement in place of this one; this window closes when that is done.
    void OnOK() override;
    // "Close" and Escape.
    void OnCancel() override;
    const ui::MessageMap* GetMessageMap() const override;

private:
    void PlaceLayout();
    void OnPaint();
    void OnSignature();
    void OnSetup();
    void OnPrint();
    // The picture again, outside WM_PAINT (after Setup changed what it shows).
    void Redraw();
};

// Shows the review of openedMeasurement over `owner` and returns when it closes.
void ShowReviewWindow(CWnd* owner);

// The signature window and the printed page are made elsewhere; until they are set, their
// buttons do nothing. Null clears a hook.
using ReviewActionFn = void (*)(CWnd* owner);
void SetReviewSignatureWindow(ReviewActionFn show);
void SetReviewPrint(ReviewActionFn print);
