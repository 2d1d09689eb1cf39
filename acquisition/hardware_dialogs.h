// The dialogs of a missing board: "Hardware not detected" and the wait after a reset.
#pragma once

#include "platform/ui/dialog.h"

class CHardwareDlg : public CDialog {
public:
    explicit CHardwareDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    // "Reset": tries the board again and reloads its configuration when it is still missing.
    void OnOK() override;
};

class CWaitDlg : public CDialog {
public:
    explicit CWaitDlg(CWnd* parent = nullptr);
};

// The reset scan, and the board's configuration read again when the board is still missing.
void ResetBoard();

// The whole flow: true when the user reset the board and waited (start again), false when the
// dialog was cancelled (measuring ends).
bool ShowHardwareNotDetected(CWnd* owner);
