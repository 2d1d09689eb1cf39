// The registry of windows, their z-order, activation, retained surfaces and the composition of
// the screen. The screen is composed and presented only where it was damaged: by what was
// drawn on a shown window's surface (its dirty region), and by moves, shows, hides and
// z-order changes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#include "platform/os/clock.h"
#include "platform/ui/internal.h"
#include "platform/ui/system.h"

namespace ui::detail {

// Keeps the registry of windows and turns what they draw into pixels on the screen, with its
// shared state in the one System that Start creates and Stop deletes. The z-order runs from the
// bottom window at index 0 to the top one at the back, while a window's children are listed the
// other way round, topmost first. Drawing marks a surface dirty; CollectSurfaceDamage turns those
// marks into screen rectangles, and PresentDamage composes them from the bottom up and hands them
// to the backend. Moves, activation and caption changes add their damage directly. Start has to
// come before anything that reaches the System.
System* g_system = nullptr;

namespace {

// One second divided by 60, in microseconds: 1,000,000 / 60 = 16,666.7, rounded up so that the
// rate stays just under 60.
constexpr int64_t kFrameUs = 16667;  // presentation stays within 60 frames a second

CRect Offset(CRect r, int dx, int dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// Copies src's pixels from (sx, sy) to (dx, dy) over the given size, all clipped beforehand.
void CopyBlock(const gdi::PixelView& dst, int dx, int dy, const gdi::Surface& src, int sx, int sy,
               int w, int h, bool keyed) {
    // Keyed copying compares packed pixels, so the transparent colour is packed once here; a
    // source pixel exactly equal to it leaves the target pixel as it was.
    const uint32_t key = gdi::Surface::Pack(kIconTransparent);
    for (int y = 0; y < h; ++y) {
        const uint32_t* s = src.Row(sy + y) + sx;
        uint32_t* d = dst.Row(dy + y) + dx;
        if (!keyed) {
            std::copy(s, s + w, d);
        } else {
            for (int x = 0; x < w; ++x)
                if (s[x] != key) d[x] = s[x];
        }
    }
}

// Blits `src` (its top-left at `at` in target coordinates) into `clip` of the target.
void Blit(const gdi::PixelView& dst, const CRect& clip, CPoint at, const gdi::Surface& src,
          CSize size, bool keyed) {
    // The last intersection keeps reads inside the source, which may be smaller than `size`. The
    // source offset follows from the clipped area: with `at.x` = -10 and a clip starting at 0,
    // `area.left` is 0 and copying starts at source column 0 - (-10) = 10.
    const CRect area = CRect{at.x, at.y, at.x + size.cx, at.y + size.cy}
                           .Intersect(clip)
                           .Intersect({0, 0, dst.Width(), dst.Height()})
                           .Intersect({at.x, at.y, at.x + src.Width(), at.y + src.Height()});
    if (area.IsEmpty()) return;
    CopyBlock(dst, area.left, area.top, src, area.left - at.x, area.top - at.y, area.Width(),
              area.Height(), keyed);
}

// Clips to the target but knows nothing of the damaged area, so callers pass a rectangle already
// cut to it.
void FillBlock(const gdi::PixelView& dst, CRect r, gdi::Color c) {
    r = r.Intersect({0, 0, dst.Width(), dst.Height()});
    const uint32_t p = gdi::Surface::Pack(c);
    for (int y = r.top; y < r.bottom; ++y) std::fill(dst.Row(y) + r.left, dst.Row(y) + r.right, p);
}

void ComposeChildren(const gdi::PixelView& target, const CWnd* w, CPoint clientOrigin,
                     const CRect& clip) {
    // Recurses depth first, so a child's own children land on top of it. The clip narrows at each
    // level, which keeps a grandchild from drawing outside its parent; a child that is hidden or
    // has no surface is skipped together with its descendants.
    const WindowData& d = D(w);
    // The first child is on top, so the last one is drawn first.
    for (auto it = d.children.rbegin(); it != d.children.rend(); ++it) {
        const WindowData& c = D(*it);
        if (!c.visible || !c.surface) continue;
        const CPoint at{clientOrigin.x + c.rect.left, clientOrigin.y + c.rect.top};
        const CRect childClip =
            clip.Intersect({at.x, at.y, at.x + c.rect.Width(), at.y + c.rect.Height()});
        Blit(target, childClip, at, *c.surface, {c.rect.Width(), c.rect.Height()}, c.transparent);
        if (!c.children.empty()) ComposeChildren(target, *it, at, childClip);
    }
}

void ComposeFrame(const gdi::PixelView& target, const CWnd* top, CPoint origin, const CRect& clip) {
    const WindowData& d = D(top);
    const CRect in = ClientInsets(top);
    const int w = d.rect.Width(), h = d.rect.Height();
    // The caption is a ready-made image as wide as the window. Compose and CaptureWindow refresh
    // it beforehand, since the window is const here and nothing is drawn into the caption.
    if (in.top > 0 && d.caption) {
        Blit(target, clip, origin, *d.caption, {w, in.top}, false);
    }
    const auto band = [&](CRect r, gdi::Color c) {
        FillBlock(target, Offset(r, origin.x, origin.y).Intersect(clip), c);
    };
    if (in.left > 0) band({0, in.top, in.left, h}, {236, 234, 214});
    if (in.right > 0) band({w - in.right, in.top, w, h}, {236, 234, 214});
    if (in.bottom > 0) band({0, h - in.bottom, w, h}, {236, 234, 214});
    // The dark outline goes last because it overlaps the caption and the bands. For a plain
    // one-pixel border it covers the bands completely.
    if (in.left > 0 || in.top > 0) {
        const gdi::Color edge{64, 64, 64};
        band({0, 0, w, 1}, edge);
        band({0, h - 1, w, h}, edge);
        band({0, 0, 1, h}, edge);
        band({w - 1, 0, w, h}, edge);
    }
}

}  // namespace

void NotStarted() { Fatal("the window system is used before ui::Start"); }

void Fatal(const std::string& message) {
    std::fprintf(stderr, "ui: %s\n", message.c_str());
    // abort does not promise to flush open streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

// ---- Geometry -------------------------------------------------------------------------------

bool IsTopLevel(const CWnd* w) { return !D(w).child; }

bool IsShown(const CWnd* w) {
    // The walk follows parents only through child windows and ends at the top-level one. A hidden
    // owner therefore does not make the windows it owns count as hidden.
    for (const CWnd* p = w; p; p = D(p).child ? D(p).parent : nullptr) {
        if (!D(p).visible) return false;
    }
    return true;
}

CRect ClientInsets(const CWnd* top) {
    const WindowData& d = D(top);
    if (d.child || d.iconic) return {};
    // WS_CAPTION is two bits, one of which is WS_BORDER, so the whole mask has to match. A style
    // with just WS_BORDER gives 0x00800000, not 0x00C00000, and falls through to the one-pixel
    // border.
    if ((d.style & WS_CAPTION) == WS_CAPTION) return {kFrame, kFrame + kCaption, kFrame, kFrame};
    if (d.style & WS_BORDER) return {1, 1, 1, 1};
    return {};
}

// Works in mutual recursion with ClientScreenRect: a child's rectangle is relative to its parent's
// client area, a top-level one is already in screen coordinates and ends the recursion. With a
// top-level window at (100, 50) and a one-pixel border, a child at (10, 20) lands at (111, 71). A
// child must have a parent.
CRect WindowScreenRect(const CWnd* w) {
    const WindowData& d = D(w);
    if (!d.child) return d.rect;
    const CRect pc = ClientScreenRect(d.parent);
    return Offset(d.rect, pc.left, pc.top);
}

CRect ClientScreenRect(const CWnd* w) {
    const CRect r = WindowScreenRect(w);
    const CRect in = ClientInsets(w);
    return {r.left + in.left, r.top + in.top, r.right - in.right, r.bottom - in.bottom};
}

// In window coordinates, from the top-left corner of the frame, not in screen or client
// coordinates. The box is centred vertically in the caption and ends 4 pixels inside the right
// frame.
CRect CloseBoxRect(const CWnd* top) {
    const int w = D(top).rect.Width();
    const int y = kFrame + (kCaption - kCloseBoxH) / 2;
    return {w - kFrame - 4 - kCloseBoxW, y, w - kFrame - 4, y + kCloseBoxH};
}

// A 16 x 16 square in window coordinates, 6 pixels inside the left frame and centred in the
// caption.
CRect SysIconRect(const CWnd*) {
    const int y = kFrame + (kCaption - 16) / 2;
    return {kFrame + 6, y, kFrame + 22, y + 16};
}

// ---- Registry and z-order ---------------------------------------------------------------------

void Register(CWnd* w) {
    // Child windows join just the list of live windows; the z-order holds top-level windows. A new
    // one is put at the back, which is the top, and Restack then moves it below the topmost band
    // if it does not belong there.
    System& s = Sys();
    s.all.push_back(w);
    if (!D(w).child) {
        s.zorder.push_back(w);
        Restack();
    }
}

// Clears the bare pointers to the window that the System and the remaining windows hold, so that
// focus, capture or a remembered control cannot lead to a destroyed window. The window leaves the
// list first, so the loop visits just the others.
void Unregister(CWnd* w) {
    System& s = Sys();
    std::erase(s.all, w);
    std::erase(s.zorder, w);
    if (s.focus == w) s.focus = nullptr;
    if (s.capture == w) s.capture = nullptr;
    if (s.active == w) s.active = nullptr;
    if (s.moving == w) s.moving = nullptr;
    if (s.closePressed == w) s.closePressed = nullptr;
    for (CWnd* o : s.all) {
        if (D(o).lastFocus == w) D(o).lastFocus = nullptr;
        if (D(o).lastTyping == w) D(o).lastTyping = nullptr;
    }
}

// Compares addresses without reading through `w`, so it can be asked about a pointer whose window
// may be gone. Null, or no running window system, gives false.
bool IsLive(const CWnd* w) {
    if (!w || !g_system) return false;
    const auto& all = g_system->all;
    return std::find(all.begin(), all.end(), w) != all.end();
}

namespace {
// The walk goes through owners as well as parents, so a window owned by a topmost one shares its
// band and can be kept above it.
int Band(const CWnd* w) {
    for (const CWnd* p = w; p; p = D(p).parent) {
        if (D(p).topmost) return 1;
    }
    return 0;
}

bool OwnedBy(const CWnd* w, const CWnd* owner) {
    for (const CWnd* p = D(w).parent; p; p = D(p).parent) {
        if (p == owner) return true;
    }
    return false;
}
}  // namespace

// Topmost windows above the others, and owned windows above their owners.
void Restack() {
    auto& z = Sys().zorder;
    // The sort must be stable: within a band the windows keep the order that activation gave them.
    std::stable_sort(z.begin(), z.end(), [](CWnd* a, CWnd* b) { return Band(a) < Band(b); });
    // One window moves per pass and the scan then starts again, because a move can put another
    // owned window below its owner. The bound on passes ends the loop even if the order never
    // settles.
    for (size_t guard = 0; guard < z.size() * z.size() + 1; ++guard) {
        bool moved = false;
        for (size_t i = 0; i < z.size() && !moved; ++i) {
            for (size_t j = i + 1; j < z.size(); ++j) {
                if (OwnedBy(z[i], z[j])) {
                    CWnd* owned = z[i];
                    // After the erase the owner has slid from j to j - 1, so inserting at j puts
                    // the owned window directly above it. With [B, X, A] and B owned by A, i is 0
                    // and j is 2: the erase leaves [X, A] and the insert gives [X, A, B].
                    z.erase(z.begin() + static_cast<long>(i));
                    z.insert(z.begin() + static_cast<long>(j), owned);
                    moved = true;
                    break;
                }
            }
        }
        if (!moved) break;
    }
}

void BringToTop(CWnd* top) {
    auto& z = Sys().zorder;
    // Removing before appending keeps the window in the list once. Restack may still place it
    // below topmost windows or windows it owns.
    std::erase(z, top);
    z.push_back(top);
    Restack();
    DamageWindow(top);
}

void Activate(CWnd* top) {
    System& s = Sys();
    // Null is allowed and means that no window is active; a child, or a window that is not yet
    // created or refuses activation, leaves everything as it was.
    if (top && (!D(top).created || D(top).child || D(top).noActivate)) return;
    if (s.active != top) {
        CWnd* old = s.active;
        s.active = top;
        if (old) {
            RedrawCaption(old);
        }
        if (top) {
            // Marking the caption is enough here, since BringToTop below damages the whole window.
            // The window losing activation has no such damage coming and needs RedrawCaption.
            D(top).captionDirty = true;
        }
    }
    if (!top) return;
    BringToTop(top);
    CWnd* want = D(top).lastFocus;
    // IsLive has to be tested first because the other two tests read the window's data. When the
    // remembered control is gone, hidden or disabled, the top-level window itself takes the focus.
    if (!IsLive(want) || !IsShown(want) || !D(want).enabled) want = top;
    // Focus already on a control inside this window stays there, so activating a window again does
    // not move the user to another control.
    if (s.focus != want &&
        !(s.focus && CWnd::GetFocus() && D(s.focus).child && s.focus->GetTopLevelParent() == top)) {
        want->SetFocus();
    }
}

// Activation passes to the owner when it can take it, else to the topmost usable window.
void ActivateNext(CWnd* leaving) {
    System& s = Sys();
    // If another window has already become active, the departure of this one changes nothing.
    if (s.active != leaving && s.active) return;
    CWnd* owner = D(leaving).parent;
    if (owner && IsLive(owner) && D(owner).visible && D(owner).enabled && !D(owner).child &&
        !D(owner).noActivate) {
        Activate(owner);
        return;
    }
    for (auto it = s.zorder.rbegin(); it != s.zorder.rend(); ++it) {
        if (*it != leaving && D(*it).visible && D(*it).enabled && !D(*it).noActivate &&
            !(D(*it).style & WS_CHILD)) {
            Activate(*it);
            return;
        }
    }
    s.active = nullptr;
}

void PurgeMessages(const CWnd* w) {
    // Queued messages hold a bare window pointer, so those for a window that is going away must be
    // dropped before the queue is read again. The rest keep their order.
    auto& q = Sys().posted;
    q.erase(std::remove_if(q.begin(), q.end(), [w](const MSG& m) { return m.hwnd == w; }), q.end());
}

// ---- Surfaces, damage, composition ---------------------------------------------------------

void EnsureSurface(CWnd* w) {
    WindowData& d = D(w);
    const CRect c = ClientScreenRect(w);
    const int cw = std::max(1, c.Width()), ch = std::max(1, c.Height());
    // Surfaces grow and do not shrink, each side separately: a 200 x 100 surface for a client area
    // of 150 x 300 becomes 200 x 300. The old pixels are copied over and the added part has the
    // background colour. An empty client area still gets one pixel.
    if (d.surface && d.surface->Width() >= cw && d.surface->Height() >= ch) return;
    const gdi::Color fill = Access::Background(w);
    auto grown =
        std::make_unique<gdi::Surface>(std::max(cw, d.surface ? d.surface->Width() : 0),
                                       std::max(ch, d.surface ? d.surface->Height() : 0), fill);
    if (d.surface) {
        CopyBlock(grown->View(), 0, 0, *d.surface, 0, 0, d.surface->Width(), d.surface->Height(),
                  false);
        // A DC may still point at the old pixels; keep them alive until the window goes.
        if (d.liveDCs > 0) d.retired.push_back(std::move(d.surface));
    }
    d.surface = std::move(grown);
}

void Damage(const CRect& r) {
    System& s = Sys();
    s.damage.Add(r.Intersect({0, 0, s.screenSize.cx, s.screenSize.cy}));
}

void DamageWindow(const CWnd* w) {
    // A window already marked hidden adds nothing, so this cannot refresh the place it has left;
    // InvalidateUncovered takes a rectangle for that.
    if (IsShown(w)) Damage(WindowScreenRect(w));
}

void RedrawCaption(CWnd* top) {
    WindowData& d = D(top);
    // Drawing waits until the window is next composed, so several changes in between cost one
    // redraw. Just the caption strip is damaged, not the client area.
    d.captionDirty = true;
    const int band = ClientInsets(top).top;
    if (band > 0 && IsShown(top)) {
        Damage({d.rect.left, d.rect.top, d.rect.right, d.rect.top + band});
    }
}

void InvalidateUncovered(const CRect& uncovered, size_t index) {
    System& s = Sys();
    if (uncovered.IsEmpty()) return;
    Damage(uncovered);
    // Windows from `index` up were not beneath the uncovered place and are left alone. The index
    // is clamped because the z-order may have become shorter since it was taken.
    const size_t n = std::min(index, s.zorder.size());
    for (size_t i = 0; i < n; ++i) {
        CWnd* below = s.zorder[i];
        if (!D(below).visible) continue;
        const CRect c = ClientScreenRect(below);
        const CRect hit = c.Intersect(uncovered);
        if (hit.IsEmpty()) continue;
        // InvalidateRect takes client coordinates: for a client area at (100, 50), a hit starting
        // at (120, 80) becomes (20, 30).
        const CRect local = Offset(hit, -c.left, -c.top);
        below->InvalidateRect(&local, TRUE);
    }
}

namespace {

// One top-level window with its frame and controls, its top-left corner at `origin`, limited
// to `clip` of the target.
void ComposeTop(const gdi::PixelView& target, const CWnd* top, CPoint origin, const CRect& clip) {
    const WindowData& d = D(top);
    const CRect in = ClientInsets(top);
    const CRect whole{origin.x, origin.y, origin.x + d.rect.Width(), origin.y + d.rect.Height()};
    const CRect area = clip.Intersect(whole);
    if (area.IsEmpty()) return;
    ComposeFrame(target, top, origin, area);
    const CRect client{whole.left + in.left, whole.top + in.top, whole.right - in.right,
                       whole.bottom - in.bottom};
    // Surface and controls share this clip, so neither can draw over the frame composed before
    // them.
    const CRect clientClip = area.Intersect(client);
    if (d.surface) {
        Blit(target, clientClip, {client.left, client.top}, *d.surface,
             {client.Width(), client.Height()}, false);
    }
    ComposeChildren(target, top, {client.left, client.top}, clientClip);
}

}  // namespace

void ComposeWindow(const gdi::PixelView& target, const CWnd* top, CPoint origin) {
    // Neither desktop nor other windows are drawn, and a stale caption is not refreshed; the
    // caller does that first.
    ComposeTop(target, top, origin, {0, 0, target.Width(), target.Height()});
}

namespace {

// Whether `top` paints every pixel of `r`: its frame, its caption and its client surface.
bool PaintsAllOf(const CWnd* top, const CRect& r) {
    const WindowData& d = D(top);
    if (!d.visible || !d.rect.Covers(r) || !d.surface) return false;
    const CRect in = ClientInsets(top);
    // A missing caption image is acceptable while it is marked dirty, because Compose draws it
    // before composing the window.
    if (in.top > 0 && !d.caption && !d.captionDirty) return false;
    return d.surface->Width() >= d.rect.Width() - in.left - in.right &&
           d.surface->Height() >= d.rect.Height() - in.top - in.bottom;
}

}  // namespace

void Compose(const gdi::PixelView& target, const CRect& rect) {
    // What lies under the highest window that paints all of `rect` would only be painted over.
    const auto& z = Sys().zorder;
    // `from` stops one past the window found, hence the step back below. With [A, B, C] where B
    // covers the rectangle and C does not, it stops at index 2 and composing starts at B, index 1.
    // Reaching the beginning means no window covers it, so the desktop is filled in first.
    auto from = z.end();
    while (from != z.begin() && !PaintsAllOf(*std::prev(from), rect)) --from;
    if (from == z.begin()) {
        FillBlock(target, rect, kDesktop);
    } else {
        --from;
    }
    for (auto it = from; it != z.end(); ++it) {
        CWnd* top = *it;
        if (!D(top).visible) continue;
        if (D(top).captionDirty && ClientInsets(top).top > 0) DrawCaption(top);
        ComposeTop(target, top, {D(top).rect.left, D(top).rect.top}, rect);
    }
}

namespace {

// Where a window's client pixels show on the screen: its client area within every parent's.
CRect VisibleClient(const CWnd* w) {
    CRect r = ClientScreenRect(w);
    for (const CWnd* p = w; D(p).child && D(p).parent; p = D(p).parent) {
        r = r.Intersect(ClientScreenRect(D(p).parent));
    }
    return r;
}

// Whether a visible top-level window above `top` hides all of `r`. Top-level windows are
// composed opaque over their whole rectangle.
bool HiddenAbove(const CWnd* top, const CRect& r) {
    // One window has to cover the rectangle alone; two that cover it jointly do not count, which
    // costs some extra composing but leaves the picture right. A window missing from the z-order
    // is taken as not hidden, so its damage is kept.
    const auto& z = Sys().zorder;
    auto it = std::find(z.begin(), z.end(), top);
    if (it == z.end()) return false;
    for (++it; it != z.end(); ++it) {
        if (D(*it).visible && D(*it).rect.Covers(r)) return true;
    }
    return false;
}

}  // namespace

void CollectSurfaceDamage() {
    System& s = Sys();
    // An unchanged generation means nothing was marked dirty since the last walk, which spares
    // visiting the windows.
    if (gdi::DirtyRegion::Generation() == s.collectedGeneration) return;
    for (CWnd* w : s.all) {
        WindowData& d = D(w);
        if (!d.surface || d.surface->Dirty().IsEmpty()) continue;
        const gdi::DirtyRegion dirty = d.surface->TakeDirty();
        // A hidden window's pixels reach the screen when it is shown, which damages it whole.
        if (!IsShown(w)) continue;
        const CRect c = ClientScreenRect(w);
        const CRect visible = VisibleClient(w);
        const CWnd* top = w->GetTopLevelParent();
        for (const CRect& r : dirty.Rects()) {
            // Dirty rectangles are in surface coordinates. They are moved to the screen and cut to
            // what the parents let through, so drawing outside the visible part causes no
            // composing.
            const CRect on = Offset(r, c.left, c.top).Intersect(visible);
            if (!on.IsEmpty() && !HiddenAbove(top, on)) Damage(on);
        }
    }
    // Read after the walk: taking a region counts as a copy of it.
    s.collectedGeneration = gdi::DirtyRegion::Generation();
}

void PresentDamage(bool force) {
    System& s = Sys();
    // Most turns draw nothing: then there is no clock to read and nothing to look at.
    if (!force && !s.exposed && s.damage.IsEmpty() &&
        gdi::DirtyRegion::Generation() == s.collectedGeneration) {
        return;
    }
    const int64_t now = os::Clock::NowUs();
    // Returning here keeps the damage for a later call. After a present at 100,000 us, a call at
    // 110,000 us is too early and one at 116,667 us goes through, with what has gathered since.
    // `force` skips the wait.
    if (!force && now - s.lastPresentUs < kFrameUs) return;
    CollectSurfaceDamage();
    // An exposed screen has lost its contents, so one full-screen rectangle replaces the separate
    // pieces.
    if (s.exposed) {
        s.damage.Clear();
        s.damage.Add({0, 0, s.screenSize.cx, s.screenSize.cy});
    }
    if (s.damage.IsEmpty()) return;
    // The damage is taken out before composing, so anything added while captions are drawn stays
    // for the next present.
    const gdi::DirtyRegion area = std::exchange(s.damage, gdi::DirtyRegion{});
    // A backend that offers its window's pixels is composed into directly; otherwise the System
    // composes into a screen surface of its own, made on first need and kept between presents.
    if (const std::optional<gdi::PixelView> window = s.backend->WindowPixels()) {
        for (const CRect& r : area.Rects()) Compose(*window, r);
        s.backend->PresentWindowPixels(area.Rects());
    } else {
        // Present reads only the rectangles composed just now, so a screen that missed frames
        // composed into the window is still right wherever it is read.
        if (!s.screen) {
            s.screen = std::make_unique<gdi::Surface>(s.screenSize.cx, s.screenSize.cy, kDesktop);
        }
        for (const CRect& r : area.Rects()) Compose(s.screen->View(), r);
        s.backend->Present(*s.screen, area.Rects());
    }
    s.exposed = false;
    s.lastPresentUs = now;
}

CWnd* FindPaintWindow(const CWnd* filter) {
    // Goes from the bottom of the z-order up and looks at top-level windows alone. A filter limits
    // the search to that one window; null means no limit.
    for (CWnd* w : Sys().zorder) {
        if (filter && w != filter) continue;
        if (D(w).visible && !D(w).update.IsEmpty()) return w;
    }
    return nullptr;
}

}  // namespace ui::detail

namespace ui {

using namespace detail;

void Start(std::unique_ptr<backend::Backend> b) {
    // A running window system is stopped first, with its windows destroyed. The size and the
    // present setting are read before the backend is moved, since `b` is empty afterwards; it must
    // not be null on entry.
    if (g_system) Stop();
    g_system = new System;
    System& s = *g_system;
    s.screenSize = b->ScreenSize();
    s.wantsPresent = b->WantsPresent();
    s.backend = std::move(b);
}

// Returns the error text, or an empty string on success. On failure Start is not reached, so a
// window system already running goes on untouched.
std::string StartFromEnvironment() {
    backend::OptionsResult o = backend::OptionsFromEnvironment();
    if (!o.error.empty()) return o.error;
    backend::CreateResult r = backend::Create(o.options);
    if (!r.backend) return r.error;
    Start(std::move(r.backend));
    return {};
}

void Stop() {
    if (!g_system) return;
    // Destroy top-level windows from the top; each takes its children and owned windows along.
    for (size_t guard = 0; guard < 100000 && !g_system->zorder.empty(); ++guard) {
        // Destroying a window ends in registry calls that use the System, so `g_system` must stay
        // set until the loop is over. The bound keeps a window that does not leave the z-order
        // from hanging the shutdown.
        g_system->zorder.back()->DestroyWindow();
    }
    delete g_system;
    g_system = nullptr;
}

bool Started() { return g_system != nullptr; }

// The reference is good until Stop deletes the System that holds the backend.
backend::Backend& CurrentBackend() { return *Sys().backend; }

gdi::Size ScreenSize() { return Sys().screenSize; }

gdi::Surface CaptureScreen() {
    // Composes from the window surfaces as they stand: updates still waiting to be painted are not
    // run first, and the damage due to the backend is left in place.
    const gdi::Size sz = Sys().screenSize;
    gdi::Surface out(sz.cx, sz.cy, kDesktop);
    Compose(out.View(), {0, 0, sz.cx, sz.cy});
    return out;
}

gdi::Surface CaptureWindow(const CWnd& window) {
    // For a control this captures the whole top-level window around it. Windows lying above it on
    // the screen do not appear in the picture.
    const CWnd* top = window.GetTopLevelParent();
    WindowData& d = D(top);
    if (d.captionDirty && ClientInsets(top).top > 0) DrawCaption(const_cast<CWnd*>(top));
    gdi::Surface out(std::max(1, d.rect.Width()), std::max(1, d.rect.Height()), kDesktop);
    ComposeWindow(out.View(), top, {0, 0});
    return out;
}

bool WriteScreenPng(const std::string& path) { return CaptureScreen().WritePng(path); }

}  // namespace ui
