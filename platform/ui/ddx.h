// Dialog data exchange: moving values between controls and a dialog's held members, and
// validating them. A failure shows the standard message in a message box, gives the failing
// control the focus (an edit box's text selected) and makes UpdateData return FALSE; the
// exchange calls after a failure do nothing.
#pragma once

#include "platform/ui/cstring.h"
#include "platform/ui/winapi.h"

class CDialog;

class CDataExchange {
public:
    CDataExchange(CDialog* dialog, BOOL saveAndValidate);

    // Remembers the control that DDV checks and failures refer to.
    CWnd* PrepareCtrl(int id);
    CWnd* PrepareEditCtrl(int id);
    void Fail();
    bool Failed() const { return failed_; }

    BOOL m_bSaveAndValidate;
    CDialog* m_pDlgWnd;
    int m_idLastControl = 0;
    bool m_bEditLastControl = false;

private:
    bool failed_ = false;
};

void DDX_Text(CDataExchange* pDX, int id, CString& value);
void DDX_Text(CDataExchange* pDX, int id, int& value);
void DDX_Text(CDataExchange* pDX, int id, UINT& value);
void DDX_Text(CDataExchange* pDX, int id, float& value);
void DDX_Text(CDataExchange* pDX, int id, double& value);
// A group of radio buttons starting at `id`: the index of the checked one, -1 for none.
void DDX_Radio(CDataExchange* pDX, int id, int& value);
void DDX_Check(CDataExchange* pDX, int id, int& value);
void DDX_CBString(CDataExchange* pDX, int id, CString& value);
void DDX_LBString(CDataExchange* pDX, int id, CString& value);

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);

namespace ui {
// The standard messages, "%1" and "%2" filled in.
std::string FormatMessage(std::string_view pattern, std::string_view a1, std::string_view a2 = {});
inline constexpr const char* kParseInt = "Please enter an integer.";
inline constexpr const char* kParseUInt = "Please enter a positive integer.";
inline constexpr const char* kParseReal = "Please enter a number.";
inline constexpr const char* kIntRange = "Please enter an integer between %1 and %2.";
}  // namespace ui
