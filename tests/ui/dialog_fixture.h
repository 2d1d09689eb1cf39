// The test dialog: one control of every kind, built from a template, with held values moved
// by data exchange.
#pragma once

#include "platform/ui/ui.h"

namespace uitest {

enum : int {
    IDC_NAME = 1101,
    IDC_COUNT = 1102,
    IDC_SIZE = 1103,
    IDC_GAIN = 1104,
    IDC_READONLY = 1105,
    IDC_THOU = 1110,
    IDC_MM = 1111,
    IDC_INCH = 1112,
    IDC_PROTECT = 1120,
    IDC_ZERO = 1121,
    IDC_PLANTS = 1130,
    IDC_MACHINES = 1131,
    IDC_LINE = 1140,
    IDC_HIDDEN = 1150,
    IDC_DISABLED = 1151,
    IDC_STATUS = 1152,
    IDC_APPLY = 1153,
};

ui::DialogTemplate TestTemplate();

class CTestDlg : public CDialog {
public:
    CTestDlg() : CDialog(TestTemplate()) {}

    CString name = "Line 3";
    int count = 5;
    UINT size = 12;
    float gain = 2.5f;
    int unit = 0;
    int protect = 1;
    int showZero = 0;
    CString plant;
    CString line;
    int changes = 0;       // EN_CHANGE of the name box
    int plantChanges = 0;  // LBN_SELCHANGE
    int lineChanges = 0;   // CBN_SELCHANGE
    int applied = 0;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    const ui::MessageMap* GetMessageMap() const override;

private:
    void OnNameChanged() { ++changes; }
    void OnPlantChanged() { ++plantChanges; }
    void OnLineChanged() { ++lineChanges; }
    void OnApply();
};

}  // namespace uitest
