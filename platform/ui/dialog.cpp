// Dialog templates and CDialog: building from a template, modal runs, keyboard navigation.
#include "platform/ui/dialog.h"

#include <algorithm>
#include <map>

#include "platform/ui/controls.h"
#include "platform/ui/ddx.h"
#include "platform/ui/internal.h"
#include "platform/ui/message_queue.h"

using namespace ui::detail;

namespace ui {

namespace {

// Keeps a registry of dialog templates and turns one into a live window with child controls, run
// modally or modeless. DoModal and Create both go through Build, which measures the font, creates
// the window and its controls, then sends WM_INITDIALOG. EndDialog only sets ended_ and result_;
// RunModalLoop sees the flag and DoModal then tears the window down. Keyboard handling starts in
// IsDialogMessage, which turns keys into focus moves or WM_COMMAND messages, so Enter, Escape and
// the close box reach the same OnOK and OnCancel as a mouse click.
std::map<int, DialogTemplate>& Templates() {
    static std::map<int, DialogTemplate> templates;
    return templates;
}

// Rounds to nearest with halves away from zero, for a positive den. The product is formed in 64
// bits so that it cannot overflow int. With v = 7, num = 6, den = 4 the product is 42 and (42 + 2)
// / 4 gives 11; v = -7 gives -11.
int MulDiv(int v, int num, int den) {
    const long long p = static_cast<long long>(v) * num;
    return static_cast<int>(p >= 0 ? (p + den / 2) / den : -((-p + den / 2) / den));
}

}  // namespace

void RegisterDialogTemplate(DialogTemplate t) {
    // Registering an id a second time replaces the earlier template. Dialogs already constructed
    // keep the copy they took.
    const int id = t.id;
    Templates()[id] = std::move(t);
}

// The pointer refers into the map, so it stays valid while other ids are added, but registering
// the same id again changes what it points to.
const DialogTemplate* FindDialogTemplate(int id) {
    auto it = Templates().find(id);
    return it == Templates().end() ? nullptr : &it->second;
}

gdi::Font DialogFont(std::string_view face, int pointSize) {
    // One point is 1/72 inch, so 8 points give (768 + 36) / 72 = 11 pixels. The height is passed
    // on negated, which in Windows font terms asks for the em height rather than the cell height.
    const int em = MulDiv(std::max(1, pointSize), 96, 72);
    return gdi::Font::Create({std::string(face), -em, gdi::FW_NORMAL, false, false});
}

gdi::Size DialogBaseUnits(const gdi::Font& font) {
    // The one-pixel surface is never drawn on; it exists because text metrics need a DC with the
    // font selected. Both results are held to at least 1 so that a degenerate font cannot collapse
    // the layout to nothing.
    gdi::Surface probe(1, 1);
    gdi::DC dc(probe);
    dc.SelectFont(font);
    const gdi::TextMetrics tm = dc.GetTextMetrics();
    return {std::max(1, tm.aveCharWidth), std::max(1, tm.height)};
}

CRect DialogUnitsToPixels(const CRect& du, gdi::Size base) {
    // Edges are converted rather than widths, so two controls that share an edge in dialog units
    // also share it in pixels. With a base of 6 by 13, x = 7 becomes 11 and y = 7 becomes (91 + 4)
    // / 8 = 11.
    return {MulDiv(du.left, base.cx, 4), MulDiv(du.top, base.cy, 8), MulDiv(du.right, base.cx, 4),
            MulDiv(du.bottom, base.cy, 8)};
}

std::vector<int> DialogTemplateIds() {
    std::vector<int> ids;
    for (const auto& [id, t] : Templates()) ids.push_back(id);
    return ids;
}

}  // namespace ui

// ---- CDialog ----------------------------------------------------------------------------------

CDialog::CDialog(int templateId, CWnd* parent) : m_pParentWnd(parent) {
    // The template is copied into the dialog. An unknown id leaves haveTemplate_ false, which
    // shows up later as -1 from DoModal or FALSE from Create.
    if (const ui::DialogTemplate* t = ui::FindDialogTemplate(templateId)) {
        template_ = *t;
        haveTemplate_ = true;
    }
}

CDialog::CDialog(ui::DialogTemplate t, CWnd* parent)
    : m_pParentWnd(parent), template_(std::move(t)), haveTemplate_(true) {}

CDialog::~CDialog() {
    // The window is destroyed here, while controls_ still exists; members are released only after
    // this body has run.
    if (IsCreated() && Ready()) CWnd::DestroyWindow();
}

gdi::Color CDialog::BackgroundColor() const { return ui::style::kFace; }

// Maps one template entry to a control class and its style bits, creates the window as a child of
// this dialog and hands ownership to controls_. The dialog must already be created and its font
// set, because the combo box case reads GetFont.
void CDialog::CreateControl(const ui::ControlTemplate& c, gdi::Size base) {
    using ui::Kind;
    DWORD style = WS_CHILD;
    if (!(c.flags & ui::kHidden)) style |= WS_VISIBLE;
    if (c.flags & ui::kDisabled) style |= WS_DISABLED;
    if (c.flags & ui::kGroup) style |= WS_GROUP;
    bool tab = false;
    std::unique_ptr<CWnd> w;
    CRect px = ui::DialogUnitsToPixels({c.x, c.y, c.x + c.cx, c.y + c.cy}, base);
    const DWORD multi = (c.flags & ui::kMultiLine) ? BS_MULTILINE : 0;
    const DWORD align = (c.flags & ui::kCenter)  ? ES_CENTER
                        : (c.flags & ui::kRight) ? ES_RIGHT
                                                 : ES_LEFT;
    int comboRows = 0;
    switch (c.kind) {
        case Kind::PushButton:
            w = std::make_unique<CButton>();
            style |= BS_PUSHBUTTON | multi;
            tab = true;
            break;
        case Kind::DefPushButton:
            w = std::make_unique<CButton>();
            style |= BS_DEFPUSHBUTTON | multi;
            tab = true;
            // Enter falls back to this id. The last default button in the template wins, and
            // without one defId_ keeps its initial IDOK.
            defId_ = c.id;
            break;
        case Kind::CheckBox:
            w = std::make_unique<CButton>();
            style |= BS_AUTOCHECKBOX | multi;
            tab = true;
            break;
        case Kind::RadioButton:
            w = std::make_unique<CButton>();
            style |= BS_AUTORADIOBUTTON | multi;
            // Only the button that starts a group becomes a tab stop, so Tab visits the group once
            // and the arrow keys move inside it.
            tab = (c.flags & ui::kGroup) != 0;
            break;
        case Kind::GroupBox:
            w = std::make_unique<CButton>();
            style |= BS_GROUPBOX | ((c.flags & ui::kCenter) ? BS_CENTER : 0);
            break;
        case Kind::Label:
            w = std::make_unique<CStatic>();
            style |= align;
            break;
        case Kind::Icon:
            w = std::make_unique<CStatic>();
            style |= SS_ICON;
            // The template's cx and cy are ignored for icons; the system icon size is used from
            // the top left corner.
            px.right = px.left + GetSystemMetrics(SM_CXICON);
            px.bottom = px.top + GetSystemMetrics(SM_CYICON);
            break;
        case Kind::Edit:
            w = std::make_unique<CEdit>();
            style |= align | ES_AUTOHSCROLL | ((c.flags & ui::kReadOnly) ? ES_READONLY : 0);
            tab = true;
            break;
        case Kind::ListBox:
            w = std::make_unique<CListBox>();
            style |= ((c.flags & ui::kSort) ? LBS_SORT : 0) |
                     ((c.flags & ui::kNotify) ? LBS_NOTIFY : 0) |
                     ((c.flags & ui::kNoSelection) ? LBS_NOSEL : 0);
            tab = true;
            break;
        case Kind::ComboBox: {
            w = std::make_unique<CComboBox>();
            style |= CBS_DROPDOWNLIST | ((c.flags & ui::kSort) ? CBS_SORT : 0);
            tab = true;
            const int row = ui::DialogBaseUnits(GetFont()).cy + 6;
            const int field = row + 4;
            // The template height covers field and list together, so it is split here. With a font
            // height of 13, row is 19 and field 23; a height of 100 pixels leaves 77 / 19 = 4
            // rows. At least 3 rows are kept, and the window itself shrinks to the field.
            comboRows = std::max(3, (px.Height() - field) / row);
            px.bottom = px.top + field;
            break;
        }
    }
    // The explicit flags override the default of each kind, and kNoTabStop wins when both are set.
    if (c.flags & ui::kTabStop) tab = true;
    if (c.flags & ui::kNoTabStop) tab = false;
    if (tab) style |= WS_TABSTOP;
    if (auto* combo = dynamic_cast<CComboBox*>(w.get())) combo->SetListRows(comboRows);
    WindowData& d = D(w.get());
    // MoveInGroup also reads hitTransparent, to keep labels, group boxes and icons out of arrow
    // key movement.
    d.hitTransparent = c.kind == Kind::Label || c.kind == Kind::GroupBox || c.kind == Kind::Icon;
    d.transparent = c.kind == Kind::GroupBox;
    w->CreateEx(style, c.text, px, this, c.id);
    if (c.kind == Kind::Icon) static_cast<CStatic*>(w.get())->SetIcon(LoadIcon(c.icon));
    controls_.push_back(std::move(w));
}

bool CDialog::Build(CWnd* owner) {
    // A dialog that is already on screen cannot be built a second time.
    if (!haveTemplate_ || !Ready() || IsCreated()) return false;
    const gdi::Font font = ui::DialogFont(template_.font, template_.pointSize);
    base_ = ui::DialogBaseUnits(font);
    const CRect client = ui::DialogUnitsToPixels({0, 0, template_.cx, template_.cy}, base_);
    const DWORD style = WS_POPUP | WS_CAPTION | (template_.systemMenu ? WS_SYSMENU : 0);
    // The template size describes the client area, so the frame on both sides and the caption are
    // added to get the window size.
    const CRect wr{0, 0, client.Width() + 2 * kFrame, client.Height() + kCaption + 2 * kFrame};
    // The font is set before any control is made, since CreateControl measures combo box rows with
    // it.
    SetFont(font, FALSE);
    if (!CreateEx(style, template_.caption, wr, owner)) return false;
    for (const ui::ControlTemplate& c : template_.controls) CreateControl(c, base_);
    CenterWindow();
    // Cleared before WM_INITDIALOG, so an EndDialog call inside OnInitDialog is kept and the
    // dialog ends without being shown.
    ended_ = false;
    // TRUE from OnInitDialog: the first tab stop takes the focus (the dialog itself if none).
    if (SendMessage(WM_INITDIALOG) && IsCreated()) {
        const auto stops = TabStops();
        if (!stops.empty())
            GotoDlgCtrl(stops.front());
        else
            SetFocus();
    }
    return IsCreated();
}

BOOL CDialog::Create(CWnd* parent) {
    // A parent given here replaces the one from the constructor; null keeps it. The owner is the
    // parent's top-level window, not the parent itself.
    if (parent) m_pParentWnd = parent;
    CWnd* owner = m_pParentWnd ? m_pParentWnd->GetTopLevelParent() : nullptr;
    if (!Build(owner)) return FALSE;
    if (!ended_) ShowWindow(SW_SHOW);
    return TRUE;
}

INT_PTR CDialog::DoModal() {
    if (!haveTemplate_ || !Ready()) return -1;
    CWnd* owner = m_pParentWnd ? m_pParentWnd->GetTopLevelParent() : CWnd::GetActiveWindow();
    if (owner == this || !IsLive(owner)) owner = nullptr;
    SendCancelMode();
    // An owner that is already disabled, for example by an outer modal dialog, is left alone and
    // must not be enabled again on the way out.
    const bool disableOwner = owner && owner->IsWindowEnabled();
    if (disableOwner) owner->EnableWindow(FALSE);
    // Reset before Build, because OnInitDialog may already call EndDialog and its result has to
    // survive.
    result_ = -1;
    if (!Build(owner)) {
        // A failed build must give the owner back its input, or it would stay disabled.
        if (disableOwner) owner->EnableWindow(TRUE);
        return -1;
    }
    if (!ended_ && !IsWindowVisible()) ShowWindow(SW_SHOW);
    RunModalLoop();
    // The owner is enabled again first, so that activation returns to it.
    if (disableOwner && IsLive(owner)) owner->EnableWindow(TRUE);
    // The window goes first and the control objects after it. Emptying controls_ lets a later
    // DoModal on the same object start with a fresh set.
    DestroyWindow();
    controls_.clear();
    return result_;
}

void CDialog::RunModalLoop() {
    for (;;) {
        if (ended_ || !IsCreated()) return;
        MSG msg;
        // The null filter takes messages for other windows too, so they keep working while the
        // dialog runs. With an empty queue the loop waits for input and then checks ended_ again
        // from the top.
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // A scheduled action inside PeekMessage may have ended the dialog.
            if (!ended_ && IsCreated()) ui::WaitForInput();
            continue;
        }
        if (msg.message == WM_QUIT) {
            // Let the loops outside see it too.
            PostQuitMessage(static_cast<int>(msg.wParam));
            result_ = -1;
            return;
        }
        // Only messages that PreTranslate does not report as handled are dispatched.
        if (!ui::PreTranslate(msg)) DispatchMessage(&msg);
    }
}

void CDialog::EndDialog(int result) {
    // Nothing is destroyed here, so code after the call still runs. A modal loop stops at its next
    // check; a modeless dialog stays open until its caller acts on IsEnded.
    result_ = result;
    ended_ = true;
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // A failed validation keeps the dialog open. Overrides that call this base method must not
    // assume the dialog has ended afterwards.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    // The exchange object lives for this one call and carries the direction and the failure state
    // through DoDataExchange.
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return dx.Failed() ? FALSE : TRUE;
}

LRESULT CDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: return OnInitDialog();
        case WM_COMMAND:
            // Commands other than a click on IDOK or IDCANCEL are dropped here, so a derived class
            // has to handle its own before passing messages down.
            if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDOK) {
                OnOK();
                return 0;
            }
            if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDCANCEL) {
                OnCancel();
                return 0;
            }
            return 0;
        case WM_CLOSE: {
            CWnd* cancel = GetDlgItem(IDCANCEL);
            // A disabled Cancel button also blocks the close box. A dialog with no Cancel button
            // can still be closed, with a null control in lParam.
            if (cancel && !cancel->IsWindowEnabled()) return 0;
            SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                        reinterpret_cast<LPARAM>(cancel));
            return 0;
        }
        default: return CWnd::HandleMessage(message, wParam, lParam);
    }
}

// ---- Keyboard navigation ----------------------------------------------------------------------

namespace {

// Tests the control's own style bit, because Build looks for tab stops before the dialog itself is
// shown.
bool Usable(const CWnd* w) { return (w->GetStyle() & WS_VISIBLE) && w->IsWindowEnabled(); }

bool IsRadio(const CWnd* w) {
    auto* b = dynamic_cast<const CButton*>(w);
    return b && (b->GetStyle() & BS_TYPEMASK) == BS_AUTORADIOBUTTON;
}

// The controls of the group `w` belongs to, in creation order.
std::vector<CWnd*> GroupOf(const CWnd* w) {
    // A group runs from the nearest WS_GROUP control at or before w up to the next one. For A
    // (group), B, C (group), D, asking for B gives A and B, and asking for D gives C and D.
    const auto& kids = w->GetParent()->Children();
    auto self = std::find(kids.begin(), kids.end(), w);
    if (self == kids.end()) return {};
    auto first = self;
    while (first != kids.begin() && !((*first)->GetStyle() & WS_GROUP)) --first;
    std::vector<CWnd*> group;
    for (auto it = first; it != kids.end(); ++it) {
        if (it != first && ((*it)->GetStyle() & WS_GROUP)) break;
        group.push_back(*it);
    }
    return group;
}

// Where the focus stands among the tab stops; a radio button without a stop of its own stands
// at its group's stop. end() when it is on none.
std::vector<CWnd*>::const_iterator FocusStop(const std::vector<CWnd*>& stops, CWnd* focus) {
    auto it = std::find(stops.begin(), stops.end(), focus);
    if (it == stops.end() && focus && IsRadio(focus)) {
        const auto g = GroupOf(focus);
        it = std::find_if(stops.begin(), stops.end(),
                          [&](CWnd* s) { return std::find(g.begin(), g.end(), s) != g.end(); });
    }
    return it;
}

}  // namespace

std::vector<CWnd*> CDialog::TabStops() const {
    std::vector<CWnd*> stops;
    for (CWnd* c : Children()) {
        if (!(c->GetStyle() & WS_TABSTOP) || !Usable(c)) continue;
        if (IsRadio(c)) {
            // Tab enters a radio group at its checked button.
            for (CWnd* g : GroupOf(c)) {
                if (IsRadio(g) && Usable(g) && g->SendMessage(BM_GETCHECK) == BST_CHECKED) {
                    // Only the loop's copy of the pointer changes. If no button is checked, the
                    // one carrying WS_TABSTOP remains the stop.
                    c = g;
                    break;
                }
            }
        }
        stops.push_back(c);
    }
    return stops;
}

void CDialog::GotoDlgCtrl(CWnd* control) {
    if (!control) return;
    control->SetFocus();
    // Controls such as CEdit report DLGC_HASSETSEL and get their whole text selected, so typing
    // replaces it.
    if (control->SendMessage(WM_GETDLGCODE) & DLGC_HASSETSEL)
        control->SendMessage(EM_SETSEL, 0, -1);
}

void CDialog::NextDlgCtrl() {
    const auto stops = TabStops();
    if (stops.empty()) return;
    const auto it = FocusStop(stops, GetFocus());
    // Wraps from the last stop to the first, and also starts at the first when the focus is on no
    // stop.
    GotoDlgCtrl(it == stops.end() || it + 1 == stops.end() ? stops.front() : *(it + 1));
}

void CDialog::PrevDlgCtrl() {
    const auto stops = TabStops();
    if (stops.empty()) return;
    const auto it = FocusStop(stops, GetFocus());
    GotoDlgCtrl(it == stops.end() || it == stops.begin() ? stops.back() : *(it - 1));
}

void CDialog::MoveInGroup(int direction) {
    CWnd* f = GetFocus();
    if (!f || f->GetParent() != this) return;
    std::vector<CWnd*> group;
    for (CWnd* c : GroupOf(f)) {
        // The filter can leave out the focused control or leave it alone in the list; in both
        // cases there is nowhere to move.
        if (Usable(c) && !D(c).hitTransparent) group.push_back(c);
    }
    auto it = std::find(group.begin(), group.end(), f);
    if (group.size() < 2 || it == group.end()) return;
    const auto n = static_cast<long>(group.size());
    // Adding n keeps the remainder from going negative: in a group of 3, moving -1 from index 0
    // gives (0 - 1 + 3) % 3 = 2.
    const long i = ((it - group.begin()) + direction + n) % n;
    CWnd* next = group[static_cast<size_t>(i)];
    next->SetFocus();
    // Arriving on a radio button also clicks it, while other controls only take the focus.
    if (IsRadio(next)) next->SendMessage(BM_CLICK);
}

int CDialog::GetDefID() const {
    CWnd* f = GetFocus();
    if (auto* b = dynamic_cast<CButton*>(f); b && b->GetParent() == this && b->IsPushButton()) {
        return b->GetDlgCtrlID();
    }
    return defId_;
}

void CDialog::RefreshDefaultButton() {
    for (CWnd* c : Children()) {
        if (auto* b = dynamic_cast<CButton*>(c); b && b->IsPushButton()) b->Redraw();
    }
}

// base_ is filled in by Build; before that it is zero and every edge comes out as 0.
void CDialog::MapDialogRect(CRect* rect) const { *rect = ui::DialogUnitsToPixels(*rect, base_); }

BOOL CDialog::IsDialogMessage(MSG* msg) {
    // TRUE means the key was used up here. Keys for other top-level windows and messages other
    // than WM_KEYDOWN are left to normal dispatch.
    if (!msg->hwnd || !IsLive(msg->hwnd) || msg->hwnd->GetTopLevelParent() != this) return FALSE;
    if (msg->message != WM_KEYDOWN) return FALSE;
    CWnd* focus = GetFocus();
    if (focus && focus->GetTopLevelParent() != this) focus = nullptr;
    const LRESULT code = focus && focus != this ? focus->SendMessage(WM_GETDLGCODE, msg->wParam,
                                                                     reinterpret_cast<LPARAM>(msg))
                                                : 0;
    if (code & DLGC_WANTALLKEYS) return FALSE;
    const auto command = [this](int id) {
        CWnd* c = GetDlgItem(id);
        // A disabled button swallows the key without a command. An id with no control still sends
        // one, so Escape works in a dialog without a Cancel button.
        if (c && !c->IsWindowEnabled()) return;
        SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(id), BN_CLICKED),
                    reinterpret_cast<LPARAM>(c));
    };
    switch (msg->wParam) {
        case VK_TAB:
            if (code & DLGC_WANTTAB) return FALSE;
            if (GetKeyState(VK_SHIFT) < 0)
                PrevDlgCtrl();
            else
                NextDlgCtrl();
            return TRUE;
        case VK_RETURN: command(GetDefID()); return TRUE;
        case VK_ESCAPE: command(IDCANCEL); return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            // CEdit asks for the arrows to move its caret, so they change the focus only from
            // controls that do not want them.
            if (code & DLGC_WANTARROWS) return FALSE;
            MoveInGroup(msg->wParam == VK_LEFT || msg->wParam == VK_UP ? -1 : 1);
            return TRUE;
        default: return FALSE;
    }
}
