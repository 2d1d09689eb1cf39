/*
 * Guides the user through a missing board: the first dialog explains the problem, its OK button
 * resets the board, and a wait dialog follows before the caller starts again.
 */
#include "acquisition/hardware_dialogs.h"

#include <string>

#include "acquisition/constants.h"
#include "acquisition/run_state.h"
#include "platform/daq/cbw.h"
#include "platform/daq/device.h"
#include "platform/os/paths.h"
#include "resources/resources.h"

CHardwareDlg::CHardwareDlg(CWnd* parent) : CDialog(IDD_HARDWARE, parent) {}

BOOL CHardwareDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    const daq::MissingBoard why = daq::ExplainMissingBoard();
    SetDlgItemText(IDC_HARDWARE_FILE, "Board configuration: " + why.file);
    SetDlgItemText(IDC_HARDWARE_PROBLEM, why.problem);
    SetDlgItemText(IDC_HARDWARE_ACTION, why.action);
    return TRUE;
}

void ResetBoard() {
    // The scan takes the rate by pointer and may write back the rate it really used, hence a local
    // copy of the constant. Its 80 codes go to the start of the sample ring.
    int32_t rate = SAMPLE_RATE;
    if (cbAInScan(0, 0, 3, 80, &rate, BIP10VOLTS, sampleRing.codes, BACKGROUND) == BADBOARD) {
        const std::string config(os::kBoardConfigFile);
        cbLoadConfig(config.c_str());
    }
}

void CHardwareDlg::OnOK() {
    ResetBoard();
    CDialog::OnOK();
}

CWaitDlg::CWaitDlg(CWnd* parent) : CDialog(IDD_WAIT, parent) {}

bool ShowHardwareNotDetected(CWnd* owner) {
    RegisterResources();
    CHardwareDlg dialog(owner);
    if (dialog.DoModal() != IDOK) return false;
    CWaitDlg wait(owner);
    wait.DoModal();
    return true;
}
