#include "acquisition/hardware_dialogs.h"

#include <string>

#include "acquisition/constants.h"
#include "acquisition/run_state.h"
#include "platform/daq/cbw.h"
#include "platform/os/paths.h"
#include "resources/resources.h"

CHardwareDlg::CHardwareDlg(CWnd* parent) : CDialog(IDD_HARDWARE, parent) {}

void CHardwareDlg::OnOK() {
    int32_t rate = SAMPLE_RATE;
    if (cbAInScan(0, 0, 3, 80, &rate, BIP10VOLTS, sampleRing.codes, BACKGROUND) == BADBOARD) {
        const std::string config(os::kBoardConfigFile);
        cbLoadConfig(config.c_str());
    }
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
