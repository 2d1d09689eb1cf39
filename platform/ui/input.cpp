// Raw input to messages, and the caption: its hit areas, the close box, moving by the caption
// and the system menu.
#include <algorithm>
#include <cstdlib>

#include "platform/os/clock.h"
#include "platform/ui/app.h"
#include "platform/ui/internal.h"
#include "platform/ui/popup.h"
#include "platform/ui/style.h"

namespace ui::detail {

namespace {

using Kind = backend::InputEvent::Kind;

ui::PopupList& SystemMenuPopup() {
    static ui::PopupList* popup = nullptr;  // lives with the process, reused for every menu
    if (!popup) popup = new ui::PopupList;
    return *popup;
}

void Post(CWnd* w, UINT message, WPARAM wParam, LPARAM lParam, CPoint pt) {
    Sys().posted.push_back(MSG{w, message, wParam, lParam, os::Clock::NowMs(), pt});
}

// The z-order runs bottom to top, so the search goes backwards and the first hit is the window the
// user sees. Disabled windows are returned too: they shield what lies beneath them, and the caller
// drops the input.
CWnd* TopLevelAt(CPoint pt) {
    const auto& z = Sys().zorder;
    for (auto it = z.rbegin(); it != z.rend(); ++it) {
        if (D(*it).visible && D(*it).rect.Contains(pt)) return *it;
    }
    return nullptr;
}

bool Interactive(const CWnd* c) { return D(c).visible && !D(c).hitTransparent; }

// Children are stored topmost first, so the first one containing the point wins, and the recursion
// goes on to its deepest descendant. A disabled child is still returned, which keeps a press on it
// from falling through to its parent. Skipping a child skips its whole subtree.
CWnd* ChildAt(CWnd* w, CPoint pt) {
    for (CWnd* c : D(w).children) {
        if (!Interactive(c) || !WindowScreenRect(c).Contains(pt)) continue;
        CWnd* deeper = ChildAt(c, pt);
        return deeper ? deeper : c;
    }
    return nullptr;
}

// A finger is wider than a pixel: the nearest enabled control within the slop takes the touch.
CWnd* NearChild(CWnd* w, CPoint pt) {
    CWnd* best = nullptr;
    // One more than the slop, so that the strict comparison below accepts a distance of exactly
    // kTouchSlop. On a tie the earlier child stays.
    int bestDist = kTouchSlop + 1;
    for (CWnd* c : D(w).children) {
        if (!Interactive(c) || !D(c).enabled) continue;
        const CRect r = WindowScreenRect(c);
        // Zero when the point is within the control's columns, otherwise the gap to its nearest
        // one. For columns 100 to 149 (right = 150) and pt.x = 155 the gap is 6. The larger of the
        // two gaps counts as the distance.
        const int dx = std::max({r.left - pt.x, 0, pt.x - (r.right - 1)});
        const int dy = std::max({r.top - pt.y, 0, pt.y - (r.bottom - 1)});
        const int d = std::max(dx, dy);
        if (d < bestDist) {
            bestDist = d;
            best = c;
        }
    }
    return best;
}

bool Activates(const CWnd* top) {
    // WS_CAPTION is made of more than one style bit, so the whole mask is compared. A popup
    // without a full caption leaves the active window as it is when pressed.
    return (D(top).style & WS_CAPTION) == WS_CAPTION || !(D(top).style & WS_POPUP);
}

void TrackCaption(const backend::InputEvent& ev) {
    System& s = Sys();
    const bool up = ev.kind == Kind::MouseUp || ev.kind == Kind::TouchUp;
    if (s.moving) {
        CWnd* w = s.moving;
        const CRect r = D(w).rect;
        // moveGrab is the press position relative to the window's corner. A window at x = 100
        // grabbed at 130 keeps 30, so a pointer at 150 puts its left edge at 120.
        w->MoveWindow(ev.pt.x - s.moveGrab.x, ev.pt.y - s.moveGrab.y, r.Width(), r.Height());
        if (up) s.moving = nullptr;
        return;
    }
    CWnd* w = s.closePressed;
    const CRect box = CloseBoxRect(w);
    const CRect r = D(w).rect;
    const bool inside = box.Contains({ev.pt.x - r.left, ev.pt.y - r.top});
    if (inside != s.closeInside) {
        s.closeInside = inside;
        RedrawCaption(w);
    }
    // Letting go outside the box cancels the close. The pressed state is cleared before the redraw
    // so that the box is drawn released, and the close goes through the queue as a system command.
    if (up) {
        s.closePressed = nullptr;
        s.closeInside = false;
        RedrawCaption(w);
        if (inside) Post(w, WM_SYSCOMMAND, SC_CLOSE, 0, ev.pt);
    }
}

void Pointer(const backend::InputEvent& ev) {
    System& s = Sys();
    const bool touch =
        ev.kind == Kind::TouchDown || ev.kind == Kind::TouchUp || ev.kind == Kind::TouchMove;
    const bool down = ev.kind == Kind::MouseDown || ev.kind == Kind::TouchDown;
    const bool move = ev.kind == Kind::MouseMove || ev.kind == Kind::TouchMove;
    // A caption interaction takes pointer input ahead of any capture. A second press meanwhile is
    // dropped, so it cannot start another interaction.
    if (s.moving || s.closePressed) {
        if (!down) TrackCaption(ev);
        return;
    }
    CWnd* target = s.capture;
    if (!target) {
        if (move) return;  // nothing follows the pointer without holding it
        CWnd* top = TopLevelAt(ev.pt);
        if (!top || !D(top).enabled) return;  // the owner of a modal dialog takes no input
        // Activation comes before the hit test, so a press on the frame activates the window just
        // as one in the client area does.
        if (down && top != s.active && Activates(top)) Activate(top);
        const int hit = NcHitTest(top, ev.pt);
        // Outside the client area just the press is posted. What follows a caption or close box
        // press reaches TrackCaption through the state NcButtonDown sets.
        if (hit != HTCLIENT) {
            if (down)
                Post(top, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), MAKELPARAM(ev.pt.x, ev.pt.y),
                     ev.pt);
            return;
        }
        target = ChildAt(top, ev.pt);
        // An exact hit goes first; the slop is tried just for touches that no child contains.
        if (!target && touch) target = NearChild(top, ev.pt);
        if (!target) target = top;
        if (!D(target).enabled) return;
    }
    const CRect c = ClientScreenRect(target);
    // Moves get this far only under capture, so they are reported with the button held. A release
    // reports it as already up.
    WPARAM keys = (down || move) ? MK_LBUTTON : 0;
    if (ev.mods & backend::kShift) keys |= MK_SHIFT;
    if (ev.mods & backend::kCtrl) keys |= MK_CONTROL;
    UINT message = 0;
    if (touch)
        message = down ? WM_POINTERDOWN : move ? WM_POINTERUPDATE : WM_POINTERUP;
    else
        message = down ? WM_LBUTTONDOWN : move ? WM_MOUSEMOVE : WM_LBUTTONUP;
    // A touch just beside a control counts as touching its nearest point.
    CPoint local{ev.pt.x - c.left, ev.pt.y - c.top};
    if (touch) {
        // With a width of 50, a touch at local x = -5 becomes 0. A captured touch dragged farther
        // than the slop keeps its real coordinates, even negative ones. The inner max keeps the
        // clamp bounds in order when the client area is empty.
        const CPoint in{std::clamp(local.x, 0, std::max(0, c.Width() - 1)),
                        std::clamp(local.y, 0, std::max(0, c.Height() - 1))};
        if (std::abs(in.x - local.x) <= kTouchSlop && std::abs(in.y - local.y) <= kTouchSlop)
            local = in;
    }
    Post(target, message, keys, MAKELPARAM(local.x, local.y), ev.pt);
}

void Wheel(const backend::InputEvent& ev) {
    System& s = Sys();
    CWnd* target = s.capture;
    if (!target) {
        CWnd* top = TopLevelAt(ev.pt);
        if (!top || !D(top).enabled) return;
        target = ChildAt(top, ev.pt);
        if (!target) target = top;
    }
    if (!D(target).enabled) return;
    // The wheel goes to the window under the pointer, not to the focus, and its lParam holds
    // screen coordinates, unlike the button messages. A negative turn wraps into the high word: -1
    // gives -120, stored as 65416, which the receiver must read as a signed 16-bit value.
    Post(target, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<unsigned>(ev.wheel * 120)),
         MAKELPARAM(ev.pt.x, ev.pt.y), ev.pt);
}

// Keys go to the focus window, or to the active one when nothing has the focus. The result is null
// when that window is gone or disabled, or when its top-level window is disabled, as it is behind
// a modal dialog.
CWnd* KeyTarget() {
    System& s = Sys();
    CWnd* t = s.focus ? s.focus : s.active;
    if (!t || !IsLive(t) || !D(t->GetTopLevelParent()).enabled || !D(t).enabled) return nullptr;
    return t;
}

}  // namespace

void PumpBackend() {
    System& s = Sys();
    backend::InputEvent ev;
    // The bound keeps a steady stream of events from holding up the caller. It is tested before
    // PollEvent, so no event is taken from the backend and then lost.
    for (int guard = 0; guard < 10000 && s.backend->PollEvent(ev); ++guard)
        s.input.push_back(std::move(ev));
}

void ConvertInput() {
    System& s = Sys();
    if (s.input.empty()) return;
    const backend::InputEvent ev = std::move(s.input.front());
    s.input.pop_front();
    // Quit and Expose do not come from the user's hand, so they leave the time of last input
    // alone.
    if (ev.kind != Kind::Quit && ev.kind != Kind::Expose) s.lastInputUs = os::Clock::NowUs();
    switch (ev.kind) {
        case Kind::Quit: {
            // Without a live main window the request goes to the lowest window in z-order. It is
            // just a posted WM_CLOSE, so that window's handler decides what happens.
            CWnd* main = s.app ? s.app->m_pMainWnd : nullptr;
            if (!IsLive(main) && !s.zorder.empty()) main = s.zorder.front();
            if (IsLive(main)) Post(main, WM_CLOSE, 0, 0, {});
            return;
        }
        case Kind::Expose: s.exposed = true; return;
        case Kind::KeyDown:
        case Kind::KeyUp:
            s.mods = ev.mods;
            if (CWnd* t = KeyTarget()) {
                Post(t, ev.kind == Kind::KeyDown ? WM_KEYDOWN : WM_KEYUP,
                     static_cast<WPARAM>(ev.key), 0, {});
            }
            return;
        case Kind::Text:
            for (const char c : ev.text) {
                // Plain char may be signed, which would make bytes from 0x80 up negative. The
                // unsigned value lets the range test drop them, along with control characters.
                const auto u = static_cast<unsigned char>(c);
                if (u < 0x20 || u >= 0x7F) continue;  // the program's texts are ASCII
                if (CWnd* t = KeyTarget()) Post(t, WM_CHAR, u, 0, {});
            }
            return;
        case Kind::Wheel: Wheel(ev); return;
        default:
            s.mods = ev.mods;
            Pointer(ev);
            return;
    }
}

int NcHitTest(const CWnd* top, CPoint pt) {
    const WindowData& d = D(top);
    const CPoint p{pt.x - d.rect.left, pt.y - d.rect.top};
    if (!CRect{0, 0, d.rect.Width(), d.rect.Height()}.Contains(p)) return HTNOWHERE;
    const CRect in = ClientInsets(top);
    const CRect client{in.left, in.top, d.rect.Width() - in.right, d.rect.Height() - in.bottom};
    if (client.Contains(p)) return HTCLIENT;
    // The close box and the icon lie inside the caption band, so they are tested before it. A top
    // inset larger than kFrame means that the window has a caption.
    if (in.top > kFrame && (d.style & WS_SYSMENU)) {
        if (CloseBoxRect(top).Contains(p)) return HTCLOSE;
        if (SysIconRect(top).Contains(p)) return HTSYSMENU;
    }
    if (in.top > kFrame && p.y >= kFrame && p.y < in.top) return HTCAPTION;
    return HTBORDER;
}

// Sets the state that makes Pointer hand later events to TrackCaption; no mouse capture is taken.
// Only the close box, the icon and the caption do anything here.
LRESULT NcButtonDown(CWnd* top, int hit, CPoint pt) {
    System& s = Sys();
    if (!IsTopLevel(top)) return 0;
    switch (hit) {
        case HTCLOSE:
            s.closePressed = top;
            s.closeInside = true;
            RedrawCaption(top);
            return 0;
        case HTSYSMENU: OpenSystemMenu(top); return 0;
        case HTCAPTION:
            s.moving = top;
            s.moveGrab = {pt.x - D(top).rect.left, pt.y - D(top).rect.top};
            return 0;
        default: return 0;
    }
}

void OpenSystemMenu(CWnd* top) {
    const CMenu* menu = top->GetSystemMenu(FALSE);
    std::vector<ui::PopupList::Item> items;
    // Holds one id per row, separators included, so that the chosen row number indexes it
    // directly.
    std::vector<UINT> ids;
    for (const CMenu::Item& it : menu->Items()) {
        items.push_back(
            {it.text, (it.flags & MF_SEPARATOR) != 0, (it.flags & (MF_GRAYED | MF_DISABLED)) == 0});
        ids.push_back(it.id);
    }
    const CRect r = D(top).rect;
    const CRect anchor{r.left + kFrame, r.top + kFrame, r.left + kFrame + 260,
                       r.top + kFrame + kCaption};
    SystemMenuPopup().Open(
        top, anchor, std::move(items), -1, 20, style::MessageFont(), [top, ids](int chosen) {
            // The window may have been destroyed while its menu was open, so it is checked before
            // use. A negative row means that nothing was chosen.
            if (chosen >= 0 && IsLive(top)) {
                top->PostMessage(WM_SYSCOMMAND, ids[static_cast<size_t>(chosen)], 0);
            }
        });
}

CRect SystemMenuRowRect(int row) { return SystemMenuPopup().RowScreenRect(row); }

// Drops a caption move or close press without completing it, then tells the capture window and the
// focus window to give up what they are doing. The focus is compared with the capture as it stands
// after the first message, since the handler may have released it.
void SendCancelMode() {
    System& s = Sys();
    s.moving = nullptr;
    if (s.closePressed) {
        RedrawCaption(s.closePressed);
        s.closePressed = nullptr;
    }
    if (CWnd* c = s.capture) c->SendMessage(WM_CANCELMODE);
    if (CWnd* f = s.focus; f && IsLive(f) && f != s.capture) f->SendMessage(WM_CANCELMODE);
}

void DrawCaption(CWnd* top) {
    WindowData& d = D(top);
    const CRect in = ClientInsets(top);
    // Cleared before the early return, so a window without a top inset does not stay marked.
    d.captionDirty = false;
    if (in.top <= 0) return;
    const int w = std::max(1, d.rect.Width());
    // The surface is reused until the width or the inset changes.
    if (!d.caption || d.caption->Width() != w || d.caption->Height() != in.top) {
        d.caption = std::make_unique<gdi::Surface>(w, in.top, style::kFace);
    }
    gdi::DC dc(*d.caption);
    dc.FillRect({0, 0, w, in.top}, gdi::Brush::Solid(style::kFace));
    if (in.top <= kFrame) return;
    const CRect bar{kFrame, kFrame, w - kFrame, kFrame + kCaption};
    HICON icon = d.smallIcon ? d.smallIcon : d.bigIcon ? d.bigIcon : ui::DefaultIcon();
    const System& s = Sys();
    const bool hasClose = (d.style & WS_SYSMENU) != 0;
    // The close box looks pressed only while the pointer that pressed it is over it. The icon is
    // shown just for windows that have a system menu.
    style::Caption(dc, bar, d.text, s.active == top, hasClose ? icon : nullptr, CloseBoxRect(top),
                   s.closePressed == top && s.closeInside, d.enabled, hasClose);
}

}  // namespace ui::detail
