/*
 * Moves values between a dialog's controls and the program's variables, in the direction
 * m_bSaveAndValidate gives: true reads the controls, false fills them. Each DDX function first
 * prepares its control, which records the id, and a DDV range check after it relies on that record
 * to find the control at fault. The first failure shows a message, moves the focus there and marks
 * the exchange as failed; the later DDX and DDV calls then return at once, so one exchange reports
 * one error.
 */
#include "platform/ui/ddx.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <cstdio>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"

namespace ui {

// Replaces %1 and %2; any other percent sign is copied as it is. "%1 to %2" with "1" and "10"
// gives "1 to 10". Inserted text is not scanned again, so a "%2" inside a1 stays.
std::string FormatMessage(std::string_view pattern, std::string_view a1, std::string_view a2) {
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() &&
            (pattern[i + 1] == '1' || pattern[i + 1] == '2')) {
            out += pattern[i + 1] == '1' ? a1 : a2;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

}  // namespace ui

namespace {

bool OnlyBlanks(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    return *p == '\0';
}

// A whole integer, blanks around it allowed, as the framework's scanner reads "%d" / "%u".
bool ParseInteger(const std::string& text, long long lo, long long hi, bool allowMinus,
                  long long& out) {
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    // strtoll would accept a minus sign, so unsigned fields refuse it here, after the blanks are
    // skipped.
    if (!allowMinus && *p == '-') return false;
    if (*p == '\0') return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    const long long v = std::strtoll(p, &end, 10);
    // Rejects text without digits, overflow, trailing characters and values out of range: "12 "
    // passes, "12x" does not. `out` is written only on success.
    if (end == p || errno == ERANGE || !OnlyBlanks(end) || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool ParseReal(const std::string& text, double& out) {
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '\0') return false;
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    if (end == p || !OnlyBlanks(end)) return false;
    out = v;
    return true;
}

void FailWith(CDataExchange* pDX, const std::string& message) {
    // The message box is modal, so it comes first; Fail then places the focus after the box has
    // closed.
    AfxMessageBox(message, MB_ICONEXCLAMATION);
    pDX->Fail();
}

// Loading text into an edit box leaves it alone when it already says the same, so that its
// EN_CHANGE handler does not run again for nothing.
void SetText(CWnd* c, std::string_view text) {
    if (c && c->WindowText() != text) c->SetWindowText(text);
}

std::string Format(const char* fmt, double v, int digits) {
    char buf[64];
    // The "*" in the format takes its precision before the value, hence digits ahead of v.
    std::snprintf(buf, sizeof buf, fmt, digits, v);
    return buf;
}

}  // namespace

CDataExchange::CDataExchange(CDialog* dialog, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

CWnd* CDataExchange::PrepareCtrl(int id) {
    // Recorded before the lookup, because Fail and the range checks are given no id of their own.
    m_idLastControl = id;
    m_bEditLastControl = false;
    return m_pDlgWnd->GetDlgItem(id);
}

CWnd* CDataExchange::PrepareEditCtrl(int id) {
    CWnd* c = PrepareCtrl(id);
    // Must follow PrepareCtrl, which clears the flag.
    m_bEditLastControl = true;
    return c;
}

void CDataExchange::Fail() {
    // Set before the early return, so the exchange counts as failed even when the control does not
    // exist.
    failed_ = true;
    CWnd* c = m_pDlgWnd->GetDlgItem(m_idLastControl);
    if (!c) return;
    if (m_bEditLastControl) {
        m_pDlgWnd->GotoDlgCtrl(c);
        // 0 to -1 selects the whole text, ready to be typed over.
        c->SendMessage(EM_SETSEL, 0, -1);
    } else {
        c->SetFocus();
    }
}

void DDX_Text(CDataExchange* pDX, int id, CString& value) {
    if (pDX->Failed()) return;
    CWnd* c = pDX->PrepareEditCtrl(id);
    if (!c) return;
    if (pDX->m_bSaveAndValidate)
        value = CString(c->WindowText());
    else
        SetText(c, value);
}

void DDX_Text(CDataExchange* pDX, int id, int& value) {
    if (pDX->Failed()) return;
    CWnd* c = pDX->PrepareEditCtrl(id);
    if (!c) return;
    if (!pDX->m_bSaveAndValidate) {
        SetText(c, std::to_string(value));
        return;
    }
    long long v = 0;
    // On failure the variable keeps its old value, since the assignment below is not reached.
    if (!ParseInteger(c->WindowText(), INT32_MIN, INT32_MAX, true, v)) {
        FailWith(pDX, ui::kParseInt);
        return;
    }
    value = static_cast<int>(v);
}

void DDX_Text(CDataExchange* pDX, int id, UINT& value) {
    if (pDX->Failed()) return;
    CWnd* c = pDX->PrepareEditCtrl(id);
    if (!c) return;
    if (!pDX->m_bSaveAndValidate) {
        SetText(c, std::to_string(value));
        return;
    }
    long long v = 0;
    if (!ParseInteger(c->WindowText(), 0, UINT32_MAX, false, v)) {
        FailWith(pDX, ui::kParseUInt);
        return;
    }
    value = static_cast<UINT>(v);
}

namespace {

// Real values are shown with the digits their type holds, and read back within its range.
template <typename Real>
void ExchangeReal(CDataExchange* pDX, int id, Real& value) {
    if (pDX->Failed()) return;
    CWnd* c = pDX->PrepareEditCtrl(id);
    if (!c) return;
    // The decimal digits the type surely holds, 6 for a float. A float 0.1 widened to double is
    // about 0.1000000015, and six digits show it as "0.1".
    constexpr int digits = std::numeric_limits<Real>::digits10;
    if (!pDX->m_bSaveAndValidate) {
        SetText(c, Format("%.*g", static_cast<double>(value), digits));
        return;
    }
    constexpr double largest = std::numeric_limits<Real>::max();
    double v = 0;
    // A number too large for a double comes back from strtod as infinity and fails the range test
    // too. For a float, "1e39" parses but exceeds the largest value.
    if (!ParseReal(c->WindowText(), v) || v > largest || v < -largest) {
        FailWith(pDX, ui::kParseReal);
        return;
    }
    value = static_cast<Real>(v);
}

}  // namespace

void DDX_Text(CDataExchange* pDX, int id, float& value) { ExchangeReal(pDX, id, value); }
void DDX_Text(CDataExchange* pDX, int id, double& value) { ExchangeReal(pDX, id, value); }

void DDX_Radio(CDataExchange* pDX, int id, int& value) {
    if (pDX->Failed()) return;
    CWnd* first = pDX->PrepareCtrl(id);
    if (!first) return;
    const auto& kids = pDX->m_pDlgWnd->Children();
    // The walk starts at the given control and never looks back, so the id must name the first
    // radio button of the group.
    auto it = std::find(kids.begin(), kids.end(), first);
    // Stays -1 when no button of the group is checked. In the other direction a value of -1
    // matches no index and unchecks them all.
    if (pDX->m_bSaveAndValidate) value = -1;
    int index = 0;
    for (auto k = it; k != kids.end(); ++k) {
        if (k != it && ((*k)->GetStyle() & WS_GROUP)) break;
        auto* b = dynamic_cast<CButton*>(*k);
        // Other controls inside the group take no index: with a radio button, a label and a second
        // radio button, the second has index 1.
        if (!b || (b->GetStyle() & BS_TYPEMASK) != BS_AUTORADIOBUTTON) continue;
        if (pDX->m_bSaveAndValidate) {
            if (b->GetCheck() == BST_CHECKED) value = index;
        } else {
            b->SetCheck(index == value ? BST_CHECKED : BST_UNCHECKED);
        }
        ++index;
    }
}

void DDX_Check(CDataExchange* pDX, int id, int& value) {
    if (pDX->Failed()) return;
    CWnd* c = pDX->PrepareCtrl(id);
    if (!c) return;
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(c->SendMessage(BM_GETCHECK));
    else
        c->SendMessage(BM_SETCHECK, static_cast<WPARAM>(value));
}

void DDX_CBString(CDataExchange* pDX, int id, CString& value) {
    if (pDX->Failed()) return;
    auto* c = dynamic_cast<CComboBox*>(pDX->PrepareCtrl(id));
    if (!c) return;
    if (pDX->m_bSaveAndValidate) {
        value = CString(c->WindowText());
    } else if (c->SelectString(-1, value) == CB_ERR) {
        // Text that matches no item clears the selection, so the previous choice does not stay on
        // show.
        c->SetCurSel(-1);
    }
}

void DDX_LBString(CDataExchange* pDX, int id, CString& value) {
    if (pDX->Failed()) return;
    auto* c = dynamic_cast<CListBox*>(pDX->PrepareCtrl(id));
    if (!c) return;
    if (pDX->m_bSaveAndValidate) {
        // Reads the selected item, and with no selection empties the variable so that no old text
        // is left in it.
        const int sel = c->GetCurSel();
        if (sel >= 0)
            c->GetText(sel, value);
        else
            value.Empty();
    } else if (c->SelectString(-1, value) == LB_ERR) {
        c->SetCurSel(-1);
    }
}

// Call this right after the DDX call for the same control, as the focus goes to the control
// prepared last. Both limits are allowed: with 1 and 100, 0 and 101 fail. The variable already
// holds the rejected value by then.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
    if (pDX->Failed() || !pDX->m_bSaveAndValidate) return;
    if (value < minVal || value > maxVal) {
        FailWith(pDX,
                 ui::FormatMessage(ui::kIntRange, std::to_string(minVal), std::to_string(maxVal)));
    }
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal) {
    if (pDX->Failed() || !pDX->m_bSaveAndValidate) return;
    if (value < minVal || value > maxVal) {
        FailWith(pDX,
                 ui::FormatMessage(ui::kIntRange, std::to_string(minVal), std::to_string(maxVal)));
    }
}
