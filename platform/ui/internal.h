// The window system's own state, shared by the framework's files. Not for program code.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/ui/wnd.h"

class CWinApp;

namespace ui::detail {

// Frame sizes of top-level windows, in pixels.
inline constexpr int kFrame = 3;     // the border of a captioned window
inline constexpr int kCaption = 28;  // the caption bar inside the border
inline constexpr int kCloseBoxW = 24, kCloseBoxH = 20;
inline constexpr int kIconTile = 48;  // a minimised window
inline constexpr int kTouchSlop = 8;  // a touch this close to a control still hits it

inline constexpr gdi::Color kDesktop{46, 64, 83};

struct WindowData {
    CWnd* self = nullptr;
    bool created = false;
    bool child = false;
    DWORD style = 0;
    int id = 0;
    std::string text;
    CWnd* parent = nullptr;       // a child's parent or a top-level's owner
    std::vector<CWnd*> children;  // creation order: the first is on top
    CRect rect;                   // child: parent client coordinates; top-level: screen
    bool visible = false;
    bool enabled = true;
    bool topmost = false;
    bool iconic = false;
    CRect restoreRect;
    std::unique_ptr<gdi::Surface> surface;  // grows only, so that live DCs stay valid
    std::vector<std::unique_ptr<gdi::Surface>> retired;
    std::unique_ptr<gdi::Surface> caption;
    bool captionDirty = true;
    CRect update;  // client coordinates; empty when valid
    bool erase = false;
    int liveDCs = 0;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    std::unique_ptr<CMenu> sysMenu;
    CWnd* lastFocus = nullptr;
    CWnd* lastTyping = nullptr;   // the last of its controls that had the focus and takes text
    gdi::Font font;
    bool hasFont = false;
    bool transparent = false;     // composed without its kIconTransparent pixels
    bool hitTransparent = false;  // clicks pass through to what lies under it
    bool noActivate = false;      // never activated, so input never moves the focus to it
    MSG current;                  // the message being processed, for Default()
};

struct Access {
    static WindowData& Data(const CWnd* w) { return *w->d_; }
    static gdi::Color Background(const CWnd* w) { return w->BackgroundColor(); }
};
inline WindowData& D(const CWnd* w) { return Access::Data(w); }

struct Scheduled {
    int64_t atUs = 0;
    uint64_t seq = 0;
    std::function<void()> fn;
};

struct System {
    std::unique_ptr<backend::Backend> backend;
    gdi::Size screenSize{};
    std::vector<CWnd*> zorder;  // visible or not, bottom to top
    std::vector<CWnd*> all;
    CWnd* focus = nullptr;
    CWnd* capture = nullptr;
    CWnd* active = nullptr;
    std::deque<MSG> posted;
    std::deque<backend::InputEvent> input;
    bool quit = false;
    int quitCode = 0;
    std::vector<Scheduled> schedule;  // sorted by (atUs, seq)
    uint64_t nextSeq = 0;
    // What the backend was last handed, made when one first wants it instead of the window's
    // own pixels.
    std::unique_ptr<gdi::Surface> screen;
    gdi::DirtyRegion damage;  // screen pixels that differ from what was last shown
    uint64_t collectedGeneration = UINT64_MAX;  // gdi::DirtyRegion::Generation() when collected
    bool exposed = true;
    bool wantsPresent = false;  // the backend's, asked once: it holds for the backend's life
    int64_t lastPresentUs = INT64_MIN / 2;
    unsigned mods = 0;
    int64_t lastInputUs = 0;  // the clock when the user last pressed, moved or typed
    CWinApp* app = nullptr;
    // Caption interaction.
    CWnd* moving = nullptr;
    CPoint moveGrab;
    CWnd* closePressed = nullptr;
    bool closeInside = false;
    // The one on-screen keyboard, made on first use; it goes with the window system.
    std::unique_ptr<CWnd> keyboard;
};

// Inline: the run loop reaches the window system several times a turn.
extern System* g_system;
[[noreturn]] void Fatal(const std::string& message);
[[noreturn]] void NotStarted();
inline System& Sys() {
    if (!g_system) [[unlikely]] NotStarted();
    return *g_system;
}
inline bool Ready() { return g_system != nullptr; }

// ---- Geometry ----
CRect ClientInsets(const CWnd* top);    // left, top, right, bottom thickness of the frame
CRect ClientScreenRect(const CWnd* w);  // where the client area lies on the screen
CRect WindowScreenRect(const CWnd* w);
CRect CloseBoxRect(const CWnd* top);  // window coordinates
CRect SysIconRect(const CWnd* top);   // window coordinates
bool IsTopLevel(const CWnd* w);
bool IsShown(const CWnd* w);  // itself and every parent visible

// ---- Registry and z-order ----
void Register(CWnd* w);
void Unregister(CWnd* w);
bool IsLive(const CWnd* w);
void BringToTop(CWnd* top);
void Restack();
void Activate(CWnd* top);
void ActivateNext(CWnd* leaving);
void PurgeMessages(const CWnd* w);

// ---- Surfaces, damage, composition ----
void EnsureSurface(CWnd* w);
void Damage(const CRect& screenRect);
void DamageWindow(const CWnd* w);
// Marks the caption for drawing again and damages only its band.
void RedrawCaption(CWnd* top);
// Invalidates the parts of the windows below `index` in z-order that `uncovered` touches.
void InvalidateUncovered(const CRect& uncovered, size_t index);
void Compose(const gdi::PixelView& target, const CRect& rect);
void ComposeWindow(const gdi::PixelView& target, const CWnd* top, CPoint origin);
// Adds what was drawn on the shown windows' surfaces to the damage, on the screen.
void CollectSurfaceDamage();
// At most 60 times a second: composes the damaged parts of the screen and presents them. With
// no damage it does nothing at all; a backend that wants no presentation only forgets the damage.
void PresentDamage(bool force);
inline void MaybePresent(bool force) {
    System& s = Sys();
    if (s.wantsPresent) {
        PresentDamage(force);
    } else {
        s.damage.Clear();
    }
}
void DrawCaption(CWnd* top);

// ---- Input ----
void PumpBackend();
// Turns the oldest raw input event into messages at the tail of the posted queue.
void ConvertInput();
CWnd* FindPaintWindow(const CWnd* filter);

// ---- The non-client area ----
int NcHitTest(const CWnd* top, CPoint screen);
LRESULT NcButtonDown(CWnd* top, int hit, CPoint screen);
void OpenSystemMenu(CWnd* top);
// A row of the open system menu on the screen; empty when no menu is open.
CRect SystemMenuRowRect(int row);
void SendCancelMode();

// ---- Waiting ----
void RunDueActions();
void WaitForInput();

}  // namespace ui::detail
