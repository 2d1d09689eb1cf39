// CWnd: creation, state, geometry, focus and painting of one window.
#include <algorithm>

#include "platform/ui/internal.h"
#include "platform/ui/message_box.h"

using namespace ui::detail;

namespace {

// Carries one window through its life: creation, messages, show and focus state, geometry and
// painting. Each window has its own record, and one shared system record holds the z-order, the
// posted queue and the focus, capture and active pointers. A sent message goes to WindowProc,
// which tries the message map, then HandleMessage, which ends in DefWindowProc. Invalidation only
// grows an update rectangle, which BeginPaint later takes, clears and erases. Most calls do
// nothing until CreateEx has succeeded, and DestroyWindow clears the shared pointers before the
// window goes.
CRect Offset(CRect r, int dx, int dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// An empty rectangle counts as nothing rather than as a point. The zero rectangle joined with {10,
// 10, 20, 20} gives {10, 10, 20, 20}; plain minimums would stretch it to {0, 0, 20, 20}.
CRect Union(const CRect& a, const CRect& b) {
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// The parts of `a` outside `b`, as up to four rectangles.
std::vector<CRect> Subtract(const CRect& a, const CRect& b) {
    // For a = {0, 0, 100, 100} and b = {20, 30, 60, 200}, the overlap is {20, 30, 60, 100}. The
    // result is {0, 0, 100, 30} above, {0, 30, 20, 100} left and {60, 30, 100, 100} right, with
    // nothing below. If b covers a, the list is empty.
    const CRect i = a.Intersect(b);
    if (i.IsEmpty()) return {a};
    std::vector<CRect> out;
    // The top and bottom bands take the full width, so the side pieces span only the overlap's
    // height and no two pieces share a pixel.
    if (a.top < i.top) out.push_back({a.left, a.top, a.right, i.top});
    if (i.bottom < a.bottom) out.push_back({a.left, i.bottom, a.right, a.bottom});
    if (a.left < i.left) out.push_back({a.left, i.top, i.left, i.bottom});
    if (i.right < a.right) out.push_back({i.right, i.top, a.right, i.bottom});
    return out;
}

// Counts from the bottom of the stack, since the front of the list is the lowest window. A window
// that is not listed gives the list's size.
size_t ZIndex(const CWnd* w) {
    const auto& z = Sys().zorder;
    return static_cast<size_t>(std::find(z.begin(), z.end(), w) - z.begin());
}

// The window itself counts as within. The climb stops at the first top-level window, whose parent
// is an owner, so an owned window is not within its owner. A null window gives false.
bool Within(const CWnd* w, const CWnd* ancestor) {
    for (const CWnd* p = w; p; p = D(p).child ? D(p).parent : nullptr) {
        if (p == ancestor) return true;
    }
    return false;
}

std::vector<CMenu::Item> DefaultSystemMenu(const WindowData& d) {
    std::vector<CMenu::Item> items;
    if (d.style & WS_MINIMIZEBOX) {
        items.push_back(d.iconic ? CMenu::Item{SC_RESTORE, "&Restore", MF_STRING}
                                 : CMenu::Item{SC_MINIMIZE, "Mi&nimize", MF_STRING});
    }
    items.push_back({SC_CLOSE, "&Close", MF_STRING});
    return items;
}

}  // namespace

// ---- CMenu ------------------------------------------------------------------------------------

BOOL CMenu::AppendMenu(UINT flags, UINT id, std::string_view text) {
    // A separator is stored with id 0, whatever id was passed.
    items_.push_back(Item{(flags & MF_SEPARATOR) ? 0u : id, std::string(text), flags});
    return TRUE;
}

UINT CMenu::GetMenuItemID(int pos) const {
    // A position out of range gives all bits set, which stays distinct from the 0 of a separator.
    if (pos < 0 || pos >= GetMenuItemCount()) return static_cast<UINT>(-1);
    return items_[static_cast<size_t>(pos)].id;
}

// ---- Creation ---------------------------------------------------------------------------------

const CWnd CWnd::wndTop;
// These objects are markers that SetWindowPos recognises by address. They are never created as
// windows here, so their destructors skip the teardown.
const CWnd CWnd::wndBottom;
const CWnd CWnd::wndTopMost;
const CWnd CWnd::wndNoTopMost;

// The record exists from construction on, so SetFont and SetIcon can store their values before
// CreateEx.
CWnd::CWnd() : d_(std::make_unique<WindowData>()) { d_->self = this; }

CWnd::~CWnd() {
    // Overrides of derived classes are already gone at this point, so the WM_DESTROY sent from
    // here reaches only CWnd's own handling. A derived class that must see that message has to be
    // destroyed as a window before its destructor ends.
    if (d_->created && Ready()) CWnd::DestroyWindow();
}

BOOL CWnd::CreateEx(DWORD style, std::string_view title, const CRect& rect, CWnd* parent, int id) {
    // A window that already exists is refused with its record untouched. After DestroyWindow the
    // same object may be created again.
    if (d_->created || !Ready()) return FALSE;
    WindowData& d = *d_;
    d.child = (style & WS_CHILD) != 0;
    if (d.child && (!parent || !parent->IsCreated())) return FALSE;
    // The live visibility is kept in d.visible, and GetStyle adds the bit back from there.
    d.style = style & ~WS_VISIBLE;
    d.text = std::string(title);
    d.rect = rect;
    d.id = id;
    // A top-level window whose owner is not created is still made, but without an owner.
    d.parent = parent && parent->IsCreated() ? parent : nullptr;
    d.enabled = (style & WS_DISABLED) == 0;
    d.visible = false;
    if (d.child) {
        D(parent).children.push_back(this);
        // The parent's font is taken over once, at creation, and only if the child has none of its
        // own. A later SetFont on the parent does not reach children that exist.
        if (!d.hasFont && D(parent).hasFont) {
            d.font = D(parent).font;
            d.hasFont = true;
        }
    }
    // This must come before WM_CREATE, because SendMessage returns 0 without dispatching while the
    // flag is false.
    d.created = true;
    Register(this);
    EnsureSurface(this);
    d.surface->Fill(BackgroundColor());
    // Sent before the window is shown, so the handler can add children and set texts before
    // anything appears.
    SendMessage(WM_CREATE);
    if (style & WS_VISIBLE) ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CWnd::DestroyWindow() {
    if (!d_->created || !Ready()) return FALSE;
    WindowData& d = *d_;
    System& s = Sys();
    if (!d.child) {
        // Owned windows go first, as the owner takes them along.
        for (size_t guard = 0; guard < s.zorder.size() + 1; ++guard) {
            // The search starts afresh each round, because destroying an owned window can change
            // the list and take further windows with it.
            auto it = std::find_if(s.zorder.begin(), s.zorder.end(),
                                   [this](CWnd* w) { return D(w).parent == this; });
            if (it == s.zorder.end()) break;
            (*it)->DestroyWindow();
        }
    }
    // Noted now, as the handlers run below may change the active window before the value is used.
    const bool wasActive = s.active == this;
    if (d.visible) {
        if (d.child) {
            DamageWindow(this);
        } else {
            // The index is read while the window is still registered; once it is off the list,
            // ZIndex could no longer tell its place.
            const size_t index = ZIndex(this);
            d.visible = false;
            InvalidateUncovered(d.rect, index);
        }
    }
    // Descendants count too, so neither pointer is left on a control about to go. Unlike in
    // EnableWindow, no WM_KILLFOCUS is sent.
    if (s.focus && Within(s.focus, this)) s.focus = nullptr;
    if (s.capture && Within(s.capture, this)) s.capture = nullptr;
    SendMessage(WM_DESTROY);
    // A copy is needed, because each child erases itself from d.children as it is destroyed. The
    // parent's WM_DESTROY has already run, so its handler could still read its controls.
    const std::vector<CWnd*> kids = d.children;
    for (CWnd* c : kids) c->DestroyWindow();
    if (d.child && d.parent) std::erase(D(d.parent).children, this);
    // Queued messages hold a plain pointer to their window, so none may stay behind for this one.
    PurgeMessages(this);
    Unregister(this);
    d.created = false;
    d.visible = false;
    if (wasActive && !d.child) ActivateNext(this);
    // The pixels are freed only when no device context is counted as live. Otherwise they stay
    // with the record past the destroy.
    if (d.liveDCs == 0) {
        d.surface.reset();
        d.retired.clear();
    }
    d.caption.reset();
    d.update = {};
    return TRUE;
}

bool CWnd::IsCreated() const { return d_->created; }

// ---- Messages ---------------------------------------------------------------------------------

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!d_->created) return 0;
    // Handlers often send further messages to the same window, and Default() reads d_->current.
    // After a nested WM_ERASEBKGND, the outer WM_PAINT must be current again. The object must
    // outlive the call, since the record is written once WindowProc returns.
    const MSG saved = d_->current;
    d_->current = MSG{this, message, wParam, lParam, 0, {}};
    const LRESULT r = WindowProc(message, wParam, lParam);
    d_->current = saved;
    return r;
}

// Only queues the message, so anything wParam or lParam points to must stay valid until it is
// dispatched.
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!d_->created) return FALSE;
    Sys().posted.push_back(MSG{this, message, wParam, lParam, 0, {}});
    return TRUE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // A handler that takes the message ends its handling here, and the framework's own part runs
    // only if that handler chains to it.
    if (const ui::MessageMap* map = GetMessageMap();
        map && map->Dispatch(this, message, wParam, lParam, &result)) {
        return result;
    }
    return HandleMessage(message, wParam, lParam);
}

LRESULT CWnd::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::Default() {
    // Goes straight to HandleMessage and past the message map. Through WindowProc, a mapped
    // handler that calls Default() would be entered again without end.
    const MSG m = d_->current;
    return HandleMessage(m.message, m.wParam, m.lParam);
}

// Like Default(), these skip the message map, so a mapped handler can call them without reaching
// itself again. They pass on their own arguments rather than those of the current message.
void CWnd::OnPaint() { HandleMessage(WM_PAINT, 0, 0); }
void CWnd::OnClose() { HandleMessage(WM_CLOSE, 0, 0); }
void CWnd::OnSysCommand(UINT id, LPARAM lParam) { HandleMessage(WM_SYSCOMMAND, id, lParam); }
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            // Even with nothing to draw, the pair is needed: BeginPaint empties the update
            // rectangle, so the window stops being due for painting.
            PAINTSTRUCT ps;
            BeginPaint(&ps);
            EndPaint(&ps);
            return 0;
        }
        case WM_ERASEBKGND: {
            // wParam carries a pointer to the DC that BeginPaint set up. Filling its clip
            // rectangle erases just the damaged part.
            auto* dc = reinterpret_cast<gdi::DC*>(wParam);
            if (dc) dc->FillRect(dc->ClipRect(), gdi::Brush::Solid(BackgroundColor()));
            return 1;
        }
        case WM_ICONERASEBKGND: {
            auto* dc = reinterpret_cast<gdi::DC*>(wParam);
            CRect r;
            GetClientRect(&r);
            if (dc) dc->FillRect(r, gdi::Brush::Solid(kDesktop));
            return 1;
        }
        case WM_SETTEXT:
            // lParam must point to a std::string, not to characters. SetWindowText passes a local
            // one, which works because the message is sent and not posted.
            d_->text = *reinterpret_cast<const std::string*>(lParam);
            if (!d_->child) {
                RedrawCaption(this);
            }
            return TRUE;
        case WM_CLOSE: DestroyWindow(); return 0;
        case WM_SYSCOMMAND:
            // The low four bits are reserved by Windows for its own use and are masked off: 0xF062
            // becomes 0xF060. Ids added by the program fall to the default and do nothing unless a
            // handler takes them earlier.
            switch (wParam & 0xFFF0) {
                // Closing goes through WM_CLOSE rather than straight to DestroyWindow, so a window
                // can ask first or refuse.
                case SC_CLOSE: SendMessage(WM_CLOSE); break;
                case SC_MINIMIZE: ShowWindow(SW_MINIMIZE); break;
                case SC_RESTORE: ShowWindow(SW_RESTORE); break;
                default: break;
            }
            return 0;
        case WM_CANCELMODE:
            if (Sys().capture == this) ReleaseCapture();
            return 0;
        case WM_NCLBUTTONDOWN:
            return NcButtonDown(this, static_cast<int>(wParam),
                                {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        // A pointer message is sent again as its mouse counterpart through the whole path, so
        // controls that know only the mouse also answer to touch. A window that handles the
        // pointer message itself gets no mouse message from here.
        case WM_POINTERDOWN: return SendMessage(WM_LBUTTONDOWN, wParam, lParam);
        case WM_POINTERUP: return SendMessage(WM_LBUTTONUP, wParam, lParam);
        case WM_POINTERUPDATE: return SendMessage(WM_MOUSEMOVE, wParam, lParam);
        // The restore is posted, so the click is finished while the window is still a tile.
        case WM_LBUTTONDOWN:
            // A click on a minimised window brings it back.
            if (d_->iconic) PostMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
            return 0;
        default: return 0;
    }
}

// ---- State ------------------------------------------------------------------------------------

BOOL CWnd::ShowWindow(int command) {
    WindowData& d = *d_;
    if (!d.created) return FALSE;
    System& s = Sys();
    const BOOL was = d.visible ? TRUE : FALSE;
    switch (command) {
        case SW_HIDE:
            if (!d.visible) return was;
            if (d.child) {
                // A child's area is marked while it still counts as visible, then the flag drops.
                // Focus inside it moves to the top-level window, so the keyboard stays with the
                // same window.
                DamageWindow(this);
                d.visible = false;
                if (s.focus && Within(s.focus, this)) GetTopLevelParent()->SetFocus();
            } else {
                d.visible = false;
                InvalidateUncovered(d.rect, ZIndex(this));
                if (s.capture && Within(s.capture, this)) s.capture = nullptr;
                if (s.focus && Within(s.focus, this)) s.focus = nullptr;
                if (s.active == this) ActivateNext(this);
            }
            SendMessage(WM_SHOWWINDOW, FALSE);
            return was;
        case SW_MINIMIZE:
            if (d.child || d.iconic) return was;
            // While the window is a tile, this holds its real place; MoveWindow then changes this
            // rectangle and leaves the tile alone.
            d.restoreRect = d.rect;
            d.iconic = true;
            {
                const CRect old = d.rect;
                const int t = kIconTile;
                // The tile sits 8 pixels from the left and bottom edges. With a screen 600 high
                // and a tile of 64 this is {8, 528, 72, 592}.
                d.rect = {8, s.screenSize.cy - t - 8, 8 + t, s.screenSize.cy - 8};
                if (d.visible) InvalidateUncovered(old, ZIndex(this));
            }
            // Minimising also shows a window that was hidden.
            d.visible = true;
            Invalidate(TRUE);
            DamageWindow(this);
            if (s.active == this) ActivateNext(this);
            return was;
        case SW_RESTORE:
            if (d.iconic) {
                const CRect tile = d.rect;
                // The flag and the rectangle are put back before EnsureSurface, so that it works
                // from the restored state and not from the tile.
                d.iconic = false;
                d.rect = d.restoreRect;
                EnsureSurface(this);
                d.captionDirty = true;
                InvalidateUncovered(tile, ZIndex(this));
            }
            [[fallthrough]];
        default:  // SW_SHOW, SW_SHOWNORMAL
            // A restore repaints even a visible window, since its content changes from tile to
            // full window. SW_SHOW on a visible window skips this but still activates it below.
            if (!d.visible || command == SW_RESTORE) {
                d.visible = true;
                if (!d.child) Invalidate(TRUE);
                DamageWindow(this);
                SendMessage(WM_SHOWWINDOW, TRUE);
            }
            if (!d.child && d.enabled) Activate(this);
            return was;
    }
}

BOOL CWnd::IsWindowVisible() const { return d_->created && IsShown(this); }

BOOL CWnd::EnableWindow(BOOL enable) {
    WindowData& d = *d_;
    const BOOL wasDisabled = d.enabled ? FALSE : TRUE;
    // No change means no message and no redraw. BOOL may hold any nonzero value, so it is reduced
    // to true or false before the comparison.
    if (!d.created || (enable != FALSE) == d.enabled) return wasDisabled;
    d.enabled = enable != FALSE;
    System& s = Sys();
    if (!d.enabled) {
        if (s.capture && Within(s.capture, this)) s.capture = nullptr;
        if (s.focus && Within(s.focus, this)) {
            CWnd* old = s.focus;
            // Cleared before the message goes out, so a handler that asks for the focus finds
            // none. The 0 in wParam says that no window takes over.
            s.focus = nullptr;
            old->SendMessage(WM_KILLFOCUS, 0);
        }
    }
    if (!d.child) {
        RedrawCaption(this);
    }
    SendMessage(WM_ENABLE, enable);
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const { return d_->created && d_->enabled; }
BOOL CWnd::IsIconic() const { return d_->iconic; }

void CWnd::SetWindowText(std::string_view text) {
    const std::string s(text);
    SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(&s));
}

const std::string& CWnd::WindowText() const { return d_->text; }
int CWnd::GetWindowTextLength() const { return static_cast<int>(d_->text.size()); }
DWORD CWnd::GetStyle() const {
    return d_->style | (d_->visible ? WS_VISIBLE : 0u) | (d_->enabled ? 0u : WS_DISABLED);
}
int CWnd::GetDlgCtrlID() const { return d_->id; }
CWnd* CWnd::GetParent() const { return d_->parent; }

CWnd* CWnd::GetTopLevelParent() const {
    const CWnd* w = this;
    // Climbs only from child to parent and so stops at the first top-level window without going on
    // to its owner. The count caps the climb at 64 steps.
    for (int guard = 0; guard < 64 && D(w).child && D(w).parent; ++guard) w = D(w).parent;
    return const_cast<CWnd*>(w);
}

void CWnd::SetFont(const gdi::Font& font, BOOL redraw) {
    d_->font = font;
    d_->hasFont = true;
    if (redraw && d_->created) Invalidate(TRUE);
}

const gdi::Font& CWnd::GetFont() const { return d_->font; }

// ---- Children ---------------------------------------------------------------------------------

CWnd* CWnd::GetDlgItem(int id) const {
    // Looks at direct children in creation order, so among controls that share an id only the
    // first is found.
    for (CWnd* c : d_->children) {
        if (D(c).id == id) return c;
    }
    return nullptr;
}

const std::vector<CWnd*>& CWnd::Children() const { return d_->children; }

void CWnd::SetDlgItemText(int id, std::string_view text) {
    if (CWnd* c = GetDlgItem(id)) c->SetWindowText(text);
}

int CWnd::GetDlgItemText(int id, CString& text) const {
    const CWnd* c = GetDlgItem(id);
    // A missing control empties the text and returns 0, just as an empty control does.
    text = c ? CString(D(c).text) : CString();
    return text.GetLength();
}

UINT CWnd::IsDlgButtonChecked(int id) const {
    CWnd* c = GetDlgItem(id);
    return c ? static_cast<UINT>(c->SendMessage(BM_GETCHECK)) : 0u;
}

void CWnd::CheckRadioButton(int firstId, int lastId, int checkId) {
    for (CWnd* c : d_->children) {
        const int id = D(c).id;
        // Both ends of the range are included. With 10, 12 and 11, controls 10 and 12 are cleared
        // and 11 is set; a checkId outside the range clears them all.
        if (id >= firstId && id <= lastId) c->SendMessage(BM_SETCHECK, id == checkId ? 1 : 0);
    }
}

// ---- Focus and capture ------------------------------------------------------------------------

CWnd* CWnd::SetFocus() {
    System& s = Sys();
    CWnd* old = s.focus;
    if (!d_->created || old == this) return old;
    CWnd* top = GetTopLevelParent();
    // Recorded before activation, because Activate may itself hand the focus to this window. The
    // check after it catches that case and avoids a second round of messages.
    D(top).lastFocus = this;
    if (d_->child && (SendMessage(WM_GETDLGCODE) & DLGC_WANTCHARS)) D(top).lastTyping = this;
    if (s.active != top && D(top).visible && D(top).enabled) {
        Activate(top);
        if (s.focus == this) return old;
    }
    s.focus = this;
    // The pointer has already moved, so both handlers see the new focus. The old window may have
    // gone during activation, hence IsLive. If its handler moves the focus elsewhere, this window
    // gets no WM_SETFOCUS.
    if (old && IsLive(old)) old->SendMessage(WM_KILLFOCUS, reinterpret_cast<WPARAM>(this));
    if (s.focus == this) SendMessage(WM_SETFOCUS, reinterpret_cast<WPARAM>(old));
    return old;
}

CWnd* CWnd::GetFocus() { return Ready() ? Sys().focus : nullptr; }

CWnd* CWnd::SetCapture() {
    CWnd* old = Sys().capture;
    Sys().capture = this;
    return old;
}

CWnd* CWnd::GetCapture() { return Ready() ? Sys().capture : nullptr; }

BOOL CWnd::ReleaseCapture() {
    if (!Ready()) return FALSE;
    // Clears the capture whoever holds it, so code unsure of its claim should compare GetCapture()
    // first, as WM_CANCELMODE does.
    Sys().capture = nullptr;
    return TRUE;
}

CWnd* CWnd::GetActiveWindow() { return Ready() ? Sys().active : nullptr; }

// ---- Geometry ---------------------------------------------------------------------------------

void CWnd::GetWindowRect(CRect* rect) const { *rect = WindowScreenRect(this); }

void CWnd::GetClientRect(CRect* rect) const {
    const CRect c = ClientScreenRect(this);
    *rect = {0, 0, c.Width(), c.Height()};
}

void CWnd::ClientToScreen(CPoint* p) const {
    // With the client area's corner at (103, 130) on the screen, the point (5, 5) becomes (108,
    // 135). ScreenToClient takes the same corner away again.
    const CRect c = ClientScreenRect(this);
    p->x += c.left;
    p->y += c.top;
}

void CWnd::ClientToScreen(CRect* r) const {
    const CRect c = ClientScreenRect(this);
    *r = Offset(*r, c.left, c.top);
}

void CWnd::ScreenToClient(CPoint* p) const {
    const CRect c = ClientScreenRect(this);
    p->x -= c.left;
    p->y -= c.top;
}

void CWnd::ScreenToClient(CRect* r) const {
    const CRect c = ClientScreenRect(this);
    *r = Offset(*r, -c.left, -c.top);
}

void CWnd::MoveWindow(const CRect& rect, BOOL repaint) {
    MoveWindow(rect.left, rect.top, rect.Width(), rect.Height(), repaint);
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL) {
    WindowData& d = *d_;
    if (!d.created) return;
    // Negative sizes become zero, so right and bottom never fall below left and top.
    const CRect next{x, y, x + std::max(0, width), y + std::max(0, height)};
    if (!d.child && d.iconic) {
        d.restoreRect = next;
        return;
    }
    if (next == d.rect) return;
    const bool resized = next.Width() != d.rect.Width() || next.Height() != d.rect.Height();
    if (d.child) {
        // Marked twice: once for the place the child leaves and once for the place it takes.
        DamageWindow(this);
        d.rect = next;
        EnsureSurface(this);
        DamageWindow(this);
        if (resized) SendMessage(WM_SIZE, 0, MAKELPARAM(next.Width(), next.Height()));
        SendMessage(WM_MOVE, 0, MAKELPARAM(next.left, next.top));
        return;
    }
    const CRect old = d.rect;
    d.rect = next;
    EnsureSurface(this);
    // A plain move keeps the drawn pixels; only a new size needs the caption and client area
    // painted again.
    if (resized) {
        d.captionDirty = true;
        Invalidate(TRUE);
    }
    if (d.visible) {
        const size_t index = ZIndex(this);
        // Moving {0, 0, 100, 100} right by 10 uncovers {0, 0, 10, 100}, which the windows beneath
        // must repaint, while {0, 0, 110, 100} is marked as damaged.
        for (const CRect& part : Subtract(old, next)) InvalidateUncovered(part, index);
        Damage(Union(old, next));
    }
    if (resized) SendMessage(WM_SIZE, 0, MAKELPARAM(next.Width(), next.Height()));
    SendMessage(WM_MOVE, 0, MAKELPARAM(next.left, next.top));
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
    WindowData& d = *d_;
    if (!d.created) return FALSE;
    if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE)) {
        // A minimised window is measured by its restore rectangle, the one MoveWindow will change.
        // With SWP_NOSIZE, a 200 by 100 window sent to (50, 60) becomes MoveWindow(50, 60, 200,
        // 100).
        const CRect r = d.iconic ? d.restoreRect : d.rect;
        const int nx = (flags & SWP_NOMOVE) ? r.left : x;
        const int ny = (flags & SWP_NOMOVE) ? r.top : y;
        const int nw = (flags & SWP_NOSIZE) ? r.Width() : cx;
        const int nh = (flags & SWP_NOSIZE) ? r.Height() : cy;
        MoveWindow(nx, ny, nw, nh, TRUE);
    }
    if (!(flags & SWP_NOZORDER) && !d.child) {
        auto& z = Sys().zorder;
        if (insertAfter == &wndTopMost) {
            d.topmost = true;
            BringToTop(this);
        } else if (insertAfter == &wndNoTopMost) {
            d.topmost = false;
            Restack();
        } else if (insertAfter == &wndTop) {
            BringToTop(this);
        } else if (insertAfter == &wndBottom) {
            std::erase(z, this);
            z.insert(z.begin(), this);
            Restack();
        } else if (insertAfter && IsLive(insertAfter)) {
            std::erase(z, this);
            // Looked up after the erase, which invalidates iterators. The list runs from bottom to
            // top, so inserting before the entry puts this window directly beneath it: with A, B,
            // C, placing C after B gives A, C, B.
            auto it = std::find(z.begin(), z.end(), insertAfter);
            z.insert(it, this);
            Restack();
        }
        DamageWindow(this);
    }
    if (flags & SWP_HIDEWINDOW) ShowWindow(SW_HIDE);
    if (flags & SWP_SHOWWINDOW) {
        // Shown here without the WM_SHOWWINDOW that ShowWindow sends. If both flags are given, the
        // hide runs first and the window ends up visible.
        if (!d.visible) {
            d.visible = true;
            if (!d.child) Invalidate(TRUE);
            DamageWindow(this);
        }
    }
    if (!d.child && d.visible && d.enabled && !(flags & SWP_NOACTIVATE)) Activate(this);
    return TRUE;
}

void CWnd::CenterWindow(CWnd* alternateOwner) {
    if (!d_->created || d_->child) return;
    const gdi::Size screen = Sys().screenSize;
    CWnd* over = alternateOwner ? alternateOwner : d_->parent;
    CRect area{0, 0, screen.cx, screen.cy};
    // A hidden or minimised owner is no use as a centre, so the screen stays the area.
    if (over && over->IsWindowVisible() && !over->IsIconic()) area = WindowScreenRect(over);
    const int w = d_->rect.Width(), h = d_->rect.Height();
    int x = area.left + (area.Width() - w) / 2;
    int y = area.top + (area.Height() - h) / 2;
    // On an 800 wide screen, a 300 wide window over an owner from 600 to 800 comes to 550 and is
    // pulled back to 500. The inner maximum keeps the upper bound from going below zero, as
    // std::clamp requires, so a window wider than the screen starts at 0.
    x = std::clamp(x, 0, std::max(0, screen.cx - w));
    y = std::clamp(y, 0, std::max(0, screen.cy - h));
    MoveWindow(x, y, w, h);
}

// ---- Painting ---------------------------------------------------------------------------------

void CWnd::Invalidate(BOOL erase) { InvalidateRect(nullptr, erase); }

void CWnd::InvalidateRect(const CRect* rect, BOOL erase) {
    if (!d_->created) return;
    CRect client;
    GetClientRect(&client);
    const CRect r = rect ? rect->Intersect(client) : client;
    if (r.IsEmpty()) return;
    d_->update = Union(d_->update, r);
    // Once asked for, erasing holds for the whole pending rectangle; a later call with FALSE does
    // not cancel it.
    d_->erase = d_->erase || erase;
}

void CWnd::BeginPaint(PAINTSTRUCT* ps) {
    ps->rcPaint = d_->update;
    ps->fErase = d_->erase ? TRUE : FALSE;
    const bool erase = d_->erase;
    // Cleared before anything is drawn, so an Invalidate made during the paint stays pending for
    // the next one instead of being wiped.
    d_->update = {};
    d_->erase = false;
    if (!d_->created || ps->rcPaint.IsEmpty()) return;
    if (erase) {
        gdi::DC dc(ClientSurface());
        CRect client;
        GetClientRect(&client);
        // Cut to the client area again, which may have shrunk since the rectangle was recorded.
        dc.SetClipRect(ps->rcPaint.Intersect(client));
        SendMessage(d_->iconic ? WM_ICONERASEBKGND : WM_ERASEBKGND, reinterpret_cast<WPARAM>(&dc));
    }
}

// Whatever the paint drew is in the surface's dirty region already.
void CWnd::EndPaint(const PAINTSTRUCT*) {}

// ---- Icons, menus, boxes ----------------------------------------------------------------------

HICON CWnd::SetIcon(HICON icon, BOOL big) {
    HICON& slot = big ? d_->bigIcon : d_->smallIcon;
    HICON old = slot;
    // The old handle goes back to the caller and is not freed here.
    slot = icon;
    if (d_->created) {
        RedrawCaption(this);
    } else {
        d_->captionDirty = true;
    }
    return old;
}

HICON CWnd::GetIcon(BOOL big) const { return big ? d_->bigIcon : d_->smallIcon; }

CMenu* CWnd::GetSystemMenu(BOOL revert) {
    if (revert) {
        // Pointers handed out earlier become invalid. The next call with FALSE builds the default
        // menu again, without the items the program had added.
        d_->sysMenu.reset();
        return nullptr;
    }
    if (!d_->sysMenu) {
        d_->sysMenu = std::make_unique<CMenu>();
        d_->sysMenu->Reset(DefaultSystemMenu(*d_));
    }
    return d_->sysMenu.get();
}

int CWnd::MessageBox(std::string_view text, std::string_view caption, UINT type) {
    // Without the leading colons the name would find this member, which takes no window argument.
    return ::MessageBox(this, text, caption, type);
}

gdi::Surface& CWnd::ClientSurface() {
    // A tiny surface stands in until a real one exists, so callers get a valid reference even
    // before CreateEx.
    if (!d_->surface) d_->surface = std::make_unique<gdi::Surface>(1, 1, BackgroundColor());
    return *d_->surface;
}

gdi::Color CWnd::BackgroundColor() const { return {255, 255, 255}; }

// ---- Metrics and keys -------------------------------------------------------------------------

int GetSystemMetrics(int index) {
    const gdi::Size s = Ready() ? Sys().screenSize : gdi::Size{};
    switch (index) {
        case SM_CXSCREEN:
        case SM_CXFULLSCREEN:
        case SM_CXMAXIMIZED: return s.cx;
        case SM_CYSCREEN:
        case SM_CYMAXIMIZED: return s.cy;
        // Takes off the caption and the frame at top and bottom: with 600, 20 and 3 this gives
        // 574.
        case SM_CYFULLSCREEN: return s.cy - kCaption - 2 * kFrame;
        case SM_CXVSCROLL: return 20;
        case SM_CYCAPTION: return kCaption;
        case SM_CXBORDER:
        case SM_CYBORDER: return 1;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME: return kFrame;
        case SM_CXICON:
        case SM_CYICON: return 32;
        case SM_CXSMICON:
        case SM_CYSMICON: return 16;
        default: return 0;
    }
}

short GetKeyState(int virtualKey) {
    if (!Ready()) return 0;
    // Only Shift, Control and Alt are tracked; other keys read as up.
    const unsigned m = Sys().mods;
    bool down = false;
    if (virtualKey == VK_SHIFT) down = m & backend::kShift;
    if (virtualKey == VK_CONTROL) down = m & backend::kCtrl;
    if (virtualKey == VK_MENU) down = m & backend::kAlt;
    // -32768 sets just the top bit of a short, so both a test for a negative value and a mask with
    // 0x8000 see the key as held.
    return down ? static_cast<short>(-32768) : 0;
}
