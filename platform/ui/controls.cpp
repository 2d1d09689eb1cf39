// The control base, item lists, buttons and static controls.
#include "platform/ui/controls.h"

#include <algorithm>
#include <cctype>

#include "platform/os/files.h"
#include "platform/ui/dialog.h"

namespace ui {

// ---- Control ----------------------------------------------------------------------------------

void Control::Redraw() {
    // State set before the window exists is kept but not drawn; WM_CREATE draws it later through
    // this method.
    if (!IsCreated()) return;
    CRect r;
    GetClientRect(&r);
    gdi::DC dc(ClientSurface());
    dc.SetClipRect(r);
    dc.SelectFont(GetFont());
    Draw(dc, r);  // what it drew is in the surface's dirty region
}

LRESULT Control::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(&ps);
            Redraw();
            return 0;
        }
        case WM_ERASEBKGND: return 1;
        case WM_SETTEXT: {
            // The base handles the text first because Draw reads WindowText and must see the new
            // one.
            const LRESULT r = CWnd::HandleMessage(message, wParam, lParam);
            Redraw();
            return r;
        }
        case WM_CREATE:
        case WM_ENABLE:
        case WM_SIZE:
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_SHOWWINDOW: Redraw(); return 0;
        default: return CWnd::HandleMessage(message, wParam, lParam);
    }
}

// SendMessage returns only after the parent has handled the command, so callers finish their own
// state changes before they notify.
void Control::Notify(int code) {
    if (CWnd* p = GetParent()) {
        p->SendMessage(
            WM_COMMAND,
            MAKEWPARAM(static_cast<unsigned>(GetDlgCtrlID()), static_cast<unsigned>(code)),
            reinterpret_cast<LPARAM>(this));
    }
}

bool Control::InsideClient(CPoint p) const {
    CRect r;
    GetClientRect(&r);
    return r.Contains(p);
}

// ---- ItemList ---------------------------------------------------------------------------------

using os::CompareIgnoringCase;

int ItemList::Add(std::string_view text) {
    if (!sorted_) return Insert(-1, text);
    // Finds the first item greater than the text, so an equal one goes after those already there:
    // adding "b" to "a", "B", "c" gives index 2. The search relies on the items being in order
    // already; Insert with an explicit index does not keep that order.
    auto it = std::upper_bound(
        items_.begin(), items_.end(), text,
        [](std::string_view t, const std::string& e) { return CompareIgnoringCase(t, e) < 0; });
    // Taken before the insertion, which invalidates the iterator.
    const auto index = it - items_.begin();
    items_.insert(it, std::string(text));
    return static_cast<int>(index);
}

int ItemList::Insert(int index, std::string_view text) {
    // Any index out of range appends, not just -1; the return value is where the item really went.
    if (index < 0 || index > Count()) index = Count();
    items_.insert(items_.begin() + index, std::string(text));
    return index;
}

int ItemList::Delete(int index) {
    if (!Valid(index)) return -1;
    items_.erase(items_.begin() + index);
    return Count();
}

int ItemList::Find(int after, std::string_view text, bool exact) const {
    const int n = Count();
    if (n == 0) return -1;
    // The item at `after` is tried last. With three items and `after` 1 the start is 2 and the
    // visits are 2, 0, 1; with `after` 2 the start is 3, which the modulo below turns into 0.
    const int start = (after < -1 || after >= n) ? 0 : after + 1;
    for (int k = 0; k < n; ++k) {
        const int i = (start + k) % n;
        const std::string& s = At(i);
        const bool hit =
            exact ? CompareIgnoringCase(s, text) == 0
                  : s.size() >= text.size() &&
                        CompareIgnoringCase(std::string_view(s).substr(0, text.size()), text) == 0;
        if (hit) return i;
    }
    return -1;
}

}  // namespace ui

// ---- CButton ----------------------------------------------------------------------------------

bool CButton::IsPushButton() const { return Type() == BS_PUSHBUTTON || Type() == BS_DEFPUSHBUTTON; }
void CButton::SetCheck(int check) {
    // Setting the same value costs no redraw. This path sends no BN_CLICKED either, so changes
    // made by code, or to the other radio buttons of a group, stay silent.
    if (checked_ == check) return;
    checked_ = check;
    Redraw();
}

void CButton::SetState(State s) {
    if (state_ == s) return;
    state_ = s;
    Redraw();
}

// The check mark changes before BN_CLICKED goes out, so the parent's handler reads the new state.
void CButton::Click() {
    if (Type() == BS_AUTOCHECKBOX) {
        SetCheck(checked_ == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    } else if (Type() == BS_AUTORADIOBUTTON) {
        if (CWnd* parent = GetParent()) {
            // A group runs from a child with WS_GROUP up to the next one that has it, in child
            // order. With A (WS_GROUP), B, C and D (WS_GROUP), a click on C walks back to A,
            // unchecks A and B, and stops at D.
            const auto& kids = parent->Children();
            const auto self = std::find(kids.begin(), kids.end(), this);
            auto first = self;
            while (first != kids.begin() && !((*first)->GetStyle() & WS_GROUP)) --first;
            for (auto it = first; it != kids.end(); ++it) {
                // The first child usually carries WS_GROUP itself, so it must not end the walk.
                if (it != first && ((*it)->GetStyle() & WS_GROUP)) break;
                auto* b = dynamic_cast<CButton*>(*it);
                if (b && b != this && b->Type() == BS_AUTORADIOBUTTON) b->SetCheck(BST_UNCHECKED);
            }
        }
        SetCheck(BST_CHECKED);
    }
    Notify(BN_CLICKED);
}

LRESULT CButton::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const CPoint p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const bool group = Type() == BS_GROUPBOX;
    switch (message) {
        case WM_LBUTTONDOWN:
            if (group || !IsWindowEnabled()) return 0;
            // The capture brings moves and the release here even when the pointer is outside;
            // without it a release elsewhere would leave the button pressed.
            SetCapture();
            SetFocus();
            SetState(State::Pressed);
            return 0;
        case WM_MOUSEMOVE:
            // Follows the pointer only during a press that began on this button; passing over it
            // otherwise changes nothing.
            if (GetCapture() == this && (state_ == State::Pressed || state_ == State::PressedOut)) {
                SetState(InsideClient(p) ? State::Pressed : State::PressedOut);
            }
            return 0;
        case WM_LBUTTONUP: {
            if (GetCapture() == this) ReleaseCapture();
            // Decided before the state is reset, while the press can still be seen. Click runs
            // last, with the capture gone and the state Idle, so a handler that opens a dialog or
            // disables this button finds no press in progress.
            const bool click = state_ == State::Pressed && InsideClient(p);
            if (state_ == State::Pressed || state_ == State::PressedOut) SetState(State::Idle);
            if (click) Click();
            return 0;
        }
        case WM_CANCELMODE:
            if (GetCapture() == this) ReleaseCapture();
            SetState(State::Idle);
            return 0;
        case WM_KEYDOWN:
            // Accepted only from Idle, so the repeats of a held Space and a Space during a mouse
            // press are ignored.
            if (wParam == VK_SPACE && !group && state_ == State::Idle) SetState(State::KeyPressed);
            return 0;
        case WM_KEYUP:
            if (wParam == VK_SPACE && state_ == State::KeyPressed) {
                SetState(State::Idle);
                Click();
            }
            return 0;
        case WM_ENABLE:
        case WM_SHOWWINDOW:
            // A zero wParam means disabled or hidden, which drops a press without a click. The
            // state is set directly because the base class redraws for both messages.
            if (!wParam) {
                if (GetCapture() == this) ReleaseCapture();
                state_ = State::Idle;
            }
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // The Space release will go to another window once the focus has left, so the press is
            // dropped here without a click.
            if (message == WM_KILLFOCUS && state_ == State::KeyPressed) state_ = State::Idle;
            // A push button in a dialog returns here and skips the base's Redraw; other buttons
            // break out and are redrawn there.
            if (auto* dlg = dynamic_cast<CDialog*>(GetParent()); dlg && IsPushButton()) {
                dlg->RefreshDefaultButton();
                return 0;
            }
            break;
        case BM_CLICK:
            if (!group && IsWindowEnabled()) Click();
            return 0;
        case BM_GETCHECK: return checked_;
        case BM_SETCHECK: SetCheck(static_cast<int>(wParam)); return 0;
        case WM_GETDLGCODE:
            if (group) return DLGC_STATIC;
            if (Type() == BS_AUTORADIOBUTTON) return DLGC_BUTTON | DLGC_RADIOBUTTON;
            if (IsPushButton()) {
                auto* dlg = dynamic_cast<CDialog*>(GetParent());
                // The dialog's current default id decides, not the BS_DEFPUSHBUTTON style, so the
                // answer follows changes of the default. Draw uses the same test.
                const bool def = dlg && dlg->GetDefID() == GetDlgCtrlID();
                return DLGC_BUTTON | (def ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
            }
            return DLGC_BUTTON;
        default: break;
    }
    return Control::HandleMessage(message, wParam, lParam);
}

void CButton::Draw(gdi::DC& dc, const CRect& r) {
    const DWORD s = GetStyle();
    const bool disabled = !IsWindowEnabled();
    const bool pressed = state_ == State::Pressed || state_ == State::KeyPressed;
    switch (Type()) {
        case BS_GROUPBOX:
            // BS_CENTER is two bits, 0x100 and 0x200, and both must be set. A style with only
            // 0x100 gives 0x100 after the mask, which a plain nonzero test would take for centred.
            ui::style::GroupBox(dc, r, WindowText(), (s & BS_CENTER) == BS_CENTER, disabled);
            return;
        case BS_AUTOCHECKBOX:
        case BS_AUTORADIOBUTTON: {
            ui::style::CheckState cs;
            cs.checked = checked_ == BST_CHECKED;
            cs.pressed = pressed;
            cs.focused = HasFocus();
            cs.disabled = disabled;
            cs.radio = Type() == BS_AUTORADIOBUTTON;
            cs.multiLine = (s & BS_MULTILINE) != 0;
            ui::style::CheckBox(dc, r, WindowText(), cs);
            return;
        }
        default: {
            ui::style::ButtonState bs;
            bs.pressed = pressed;
            bs.focused = HasFocus();
            auto* dlg = dynamic_cast<CDialog*>(GetParent());
            bs.isDefault = dlg && dlg->GetDefID() == GetDlgCtrlID();
            bs.disabled = disabled;
            ui::style::PushButton(dc, r, WindowText(), (s & BS_MULTILINE) != 0, bs);
            return;
        }
    }
}

// ---- CStatic ----------------------------------------------------------------------------------

HICON CStatic::SetIcon(HICON icon) {
    // The previous icon goes back to the caller and is not destroyed here.
    HICON old = icon_;
    icon_ = icon;
    Redraw();
    return old;
}

void CStatic::Draw(gdi::DC& dc, const CRect& r) {
    // The types are numbers, not flags: SS_ICON (3) has the bits of both SS_CENTER (1) and
    // SS_RIGHT (2), so the masked value is compared whole.
    const DWORD type = GetStyle() & SS_TYPEMASK;
    if (type == SS_ICON) {
        // Clears what was drawn before, since a new icon need not cover the old one.
        dc.FillRect(r, gdi::Brush::Solid(ui::style::kFace));
        DrawIcon(dc, 0, 0, icon_);
        return;
    }
    const auto align = type == SS_CENTER  ? ui::style::Align::Center
                       : type == SS_RIGHT ? ui::style::Align::Right
                                          : ui::style::Align::Left;
    ui::style::Label(dc, r, WindowText(), align, !IsWindowEnabled());
}
