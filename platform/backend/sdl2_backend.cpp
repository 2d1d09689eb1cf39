// The real screen: one SDL2 window. On a kiosk it covers the display; on a desktop it is a
// maximised window, and when the window manager makes it smaller than the screen (a title bar,
// a panel) the screen is scaled to fit it.
//
// The screen is always written into the window's own pixels, which the display shares with us,
// and only the changed rectangles are sent. No renderer: on a machine without a GPU, SDL's
// OpenGL renderer is a software rasteriser with its own threads, ten times the processor time
// and three times the memory, for pictures the window system has already drawn.
#include <SDL.h>
#include <poll.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/backend/screen_fit.h"

namespace backend {

// sdl2_display_fd.cpp
void* DisplayConnection(SDL_Window* window);
int DisplayConnectionFd(void* display);
bool DisplayHoldsEvents(void* display);

namespace {

constexpr int kVkBack = 0x08, kVkTab = 0x09, kVkReturn = 0x0D, kVkEscape = 0x1B;
constexpr int kVkSpace = 0x20, kVkPrior = 0x21, kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24;
constexpr int kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28, kVkDelete = 0x2E;
constexpr int kVkF4 = 0x73;

int VirtualKey(SDL_Keycode k) {
    switch (k) {
        case SDLK_BACKSPACE: return kVkBack;
        case SDLK_TAB: return kVkTab;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return kVkReturn;
        case SDLK_ESCAPE: return kVkEscape;
        case SDLK_SPACE: return kVkSpace;
        case SDLK_PAGEUP: return kVkPrior;
        case SDLK_PAGEDOWN: return kVkNext;
        case SDLK_END: return kVkEnd;
        case SDLK_HOME: return kVkHome;
        case SDLK_LEFT: return kVkLeft;
        case SDLK_UP: return kVkUp;
        case SDLK_RIGHT: return kVkRight;
        case SDLK_DOWN: return kVkDown;
        case SDLK_DELETE: return kVkDelete;
        case SDLK_F4: return kVkF4;
        default: break;
    }
    if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
    return 0;
}

unsigned Modifiers(Uint16 mod) {
    unsigned m = 0;
    if (mod & KMOD_SHIFT) m |= kShift;
    if (mod & KMOD_CTRL) m |= kCtrl;
    if (mod & KMOD_ALT) m |= kAlt;
    return m;
}

class Sdl2 final : public Backend {
public:
    ~Sdl2() override {
        if (window_) SDL_DestroyWindow(window_);
        // SDL's video subsystem stays up until the process ends: quitting it unloads the X11
        // extension libraries, and what they still hold would then belong to no module.
    }

    std::string Open(const Options& o) {
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        // Touches arrive as finger events; the mouse copies SDL makes of them are dropped.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        // Nothing to show a window on: said at once, before SDL's probes print their own noise.
        if (!SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY") &&
            !SDL_getenv("SDL_VIDEODRIVER")) {
            SDL_SetError("no display (DISPLAY and WAYLAND_DISPLAY are not set)");
            return Failure("cannot open a display");
        }
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Failure("cannot open a display");
        // Without a display SDL falls back to drivers that show nothing; a monitor nobody can
        // see must not run as if it were watched. Asked for by name, they are the user's choice.
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* asked = SDL_getenv("SDL_VIDEODRIVER");
        if (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
            !(asked && SDL_strcasecmp(asked, driver) == 0)) {
            const char* display = SDL_getenv("DISPLAY");
            SDL_SetError("the display %s cannot be opened", display ? display : "");
            return Failure("cannot open a display");
        }
        SDL_Rect bounds{0, 0, 0, 0};
        Uint32 flags = SDL_WINDOW_SHOWN;
        if (o.fullscreen) {
            SDL_DisplayMode mode;
            if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return Failure("no display mode");
            size_ = {mode.w, mode.h};
            flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        } else if (o.size.cx > 0) {
            size_ = o.size;
        } else {
            if (SDL_GetDisplayUsableBounds(0, &bounds) != 0) return Failure("no display bounds");
            size_ = {bounds.w, bounds.h};
            flags |= SDL_WINDOW_MAXIMIZED | SDL_WINDOW_RESIZABLE;
        }
        window_ = SDL_CreateWindow(o.title.c_str(), bounds.x, bounds.y, size_.cx, size_.cy, flags);
        if (!window_) return Failure("cannot create the window");
        // SDL would back the window's pixels with a texture and redraw the whole window on each
        // update; the hint keeps them in the display's own shared memory instead.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (!SDL_GetWindowSurface(window_)) return Failure("cannot reach the window's pixels");
        SDL_StartTextInput();
        display_ = DisplayConnection(window_);
        if (display_) displayFd_ = DisplayConnectionFd(display_);
        return {};
    }

    std::string_view Name() const override { return "sdl2"; }
    gdi::Size ScreenSize() const override { return size_; }
    bool HasInputSource() const override { return true; }
    bool WantsPresent() const override { return true; }

    // A window of the screen's size in the screen's pixel format (X's usual 24-bit visual) has
    // the screen composed straight into its pixels.
    std::optional<gdi::PixelView> WindowPixels() override {
        SDL_Surface* win = WindowSurface();
        if (!win || !fit_.Identity() || SDL_MUSTLOCK(win) ||
            win->format->format != SDL_PIXELFORMAT_RGB888 || win->pitch % 4 != 0) {
            return std::nullopt;
        }
        return gdi::PixelView{static_cast<uint32_t*>(win->pixels), win->w, win->h, win->pitch / 4};
    }

    void PresentWindowPixels(std::span<const gdi::Rect> changed) override {
        rects_.clear();
        for (const gdi::Rect& c : changed) {
            const gdi::Rect r = c.Intersect({0, 0, size_.cx, size_.cy});
            if (!r.IsEmpty()) rects_.push_back(SDL_Rect{r.left, r.top, r.Width(), r.Height()});
        }
        Update(Whole(changed));
    }

    void Present(const gdi::Surface& screen, std::span<const gdi::Rect> changed) override {
        SDL_Surface* win = WindowSurface();
        if (!win) return;
        if (SDL_MUSTLOCK(win) && SDL_LockSurface(win) != 0) return;
        // The whole screen comes first and after every expose: the bars are drawn then too.
        const bool whole = Whole(changed);
        if (whole && !fit_.Identity()) SDL_FillRect(win, nullptr, SDL_MapRGB(win->format, 0, 0, 0));
        rects_.clear();
        for (const gdi::Rect& c : changed) {
            const gdi::Rect r = fit_.WindowRectOf(c);
            if (r.IsEmpty()) continue;
            CopyRect(screen, *win, r);
            rects_.push_back(SDL_Rect{r.left, r.top, r.Width(), r.Height()});
        }
        if (SDL_MUSTLOCK(win)) SDL_UnlockSurface(win);
        Update(whole);
    }

    bool PollEvent(InputEvent& out) override {
        if (TakeQueued(out)) return true;
        if (!PumpDue()) return false;
        SDL_PumpEvents();
        lastPumpMs_ = SDL_GetTicks64();
        sdlQueued_ = true;
        return TakeQueued(out);
    }

    void WaitEvent(int timeoutMs) override {
        SDL_WaitEventTimeout(nullptr, std::max(0, timeoutMs));  // which pumps
        sdlQueued_ = true;
    }

private:
    // The window's pixels are asked for on every present: a resize replaces them (and reports
    // an expose, after which the whole screen comes).
    SDL_Surface* WindowSurface() {
        SDL_Surface* win = SDL_GetWindowSurface(window_);
        if (win && (fit_.Screen() != size_ || fit_.Window() != gdi::Size{win->w, win->h})) {
            fit_ = ScreenFit(size_, {win->w, win->h});
        }
        return win;
    }

    bool Whole(std::span<const gdi::Rect> changed) const {
        return std::any_of(changed.begin(), changed.end(), [&](const gdi::Rect& c) {
            return c.Covers({0, 0, size_.cx, size_.cy});
        });
    }

    // Shows rects_, or the whole window.
    void Update(bool whole) {
        if (whole) {
            SDL_UpdateWindowSurface(window_);
        } else if (!rects_.empty()) {
            SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
        }
    }

    // SDL's queue fills only when it is pumped, so once it is found empty it is not asked
    // again (each ask takes its lock) until the next pump.
    bool TakeQueued(InputEvent& out) {
        if (!sdlQueued_) return false;
        SDL_Event e;
        while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
            if (Translate(e, out)) return true;
        }
        sdlQueued_ = false;
        return false;
    }

    // The run loop asks for events a hundred times a second or more; SDL's pump makes several
    // reads of the display connection each time, which costs more than all the drawing of an
    // idle monitor. So it pumps when the connection has something to read and when Xlib holds
    // events that a present's round trip read. What reaches SDL's queue otherwise (a quit asked
    // by a signal) waits for a pump at least every 500 ms. Whether the connection has something
    // is a system call of its own, asked every other turn (20 ms): input still arrives within
    // about a frame.
    bool PumpDue() {
        if (displayFd_ < 0 || DisplayHoldsEvents(display_)) return true;
        const Uint64 now = SDL_GetTicks64();
        if (now - lastPumpMs_ >= 500) return true;
        if (now - lastAskMs_ < 20) return false;
        lastAskMs_ = now;
        pollfd p{displayFd_, POLLIN, 0};
        return poll(&p, 1, 0) != 0;
    }

    // The screen's pixels are 0x00RRGGBB, which is SDL's RGB888; other window formats go
    // through a scratch copy and SDL's conversion.
    void CopyRect(const gdi::Surface& screen, SDL_Surface& win, const gdi::Rect& r) {
        const int bpp = win.format->BytesPerPixel;
        auto* dst = static_cast<uint8_t*>(win.pixels) + static_cast<size_t>(r.top) * win.pitch +
                    static_cast<size_t>(r.left) * bpp;
        if (win.format->format == SDL_PIXELFORMAT_RGB888 && win.pitch % 4 == 0) {
            fit_.Copy(screen, r, reinterpret_cast<uint32_t*>(dst), win.pitch / 4);
            return;
        }
        scratch_.assign(static_cast<size_t>(r.Width()) * static_cast<size_t>(r.Height()), 0);
        fit_.Copy(screen, r, scratch_.data(), r.Width());
        SDL_ConvertPixels(r.Width(), r.Height(), SDL_PIXELFORMAT_RGB888, scratch_.data(),
                          r.Width() * static_cast<int>(sizeof(uint32_t)), win.format->format, dst,
                          win.pitch);
    }

    std::string Failure(const char* what) {
        return std::string("sdl2 backend: ") + what + ": " + SDL_GetError() +
               " (set OVERTRAVEL_BACKEND=offscreen to run without a display)";
    }

    gdi::Point TouchPoint(float nx, float ny) const {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        const auto at = [](float n, int size) {
            return static_cast<int>(std::floor(n * static_cast<float>(size)));
        };
        return ScreenPoint({at(nx, w), at(ny, h)});
    }

    // Pointer positions arrive in window pixels; a scaled screen has its own.
    gdi::Point ScreenPoint(gdi::Point window) const { return fit_.ScreenPointOf(window); }

    bool Translate(const SDL_Event& e, InputEvent& out) {
        using K = InputEvent::Kind;
        out = InputEvent{};
        switch (e.type) {
            case SDL_QUIT: out.kind = K::Quit; return true;
            case SDL_WINDOWEVENT:
                if (e.window.event != SDL_WINDOWEVENT_EXPOSED &&
                    e.window.event != SDL_WINDOWEVENT_SIZE_CHANGED)
                    return false;
                out.kind = K::Expose;
                return true;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                    return false;
                out.kind = e.type == SDL_MOUSEBUTTONDOWN ? K::MouseDown : K::MouseUp;
                out.pt = ScreenPoint({e.button.x, e.button.y});
                out.mods = Modifiers(SDL_GetModState());
                return true;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
                out.kind = K::MouseMove;
                out.pt = ScreenPoint({e.motion.x, e.motion.y});
                return true;
            case SDL_MOUSEWHEEL:
                if (e.wheel.which == SDL_TOUCH_MOUSEID) return false;
                out.kind = K::Wheel;
                out.wheel = e.wheel.y;
                SDL_GetMouseState(&out.pt.x, &out.pt.y);
                out.pt = ScreenPoint(out.pt);
                return true;
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            case SDL_FINGERMOTION: return TranslateFinger(e.tfinger, e.type, out);
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                out.kind = e.type == SDL_KEYDOWN ? K::KeyDown : K::KeyUp;
                out.key = VirtualKey(e.key.keysym.sym);
                out.mods = Modifiers(e.key.keysym.mod);
                return out.key != 0;
            case SDL_TEXTINPUT:
                out.kind = K::Text;
                out.text = e.text.text;
                return true;
            default: return false;
        }
    }

    // One finger at a time: the first finger down is followed until it lifts.
    bool TranslateFinger(const SDL_TouchFingerEvent& f, Uint32 type, InputEvent& out) {
        using K = InputEvent::Kind;
        if (type == SDL_FINGERDOWN) {
            if (fingerDown_) return false;
            fingerDown_ = true;
            finger_ = f.fingerId;
            out.kind = K::TouchDown;
        } else {
            if (!fingerDown_ || f.fingerId != finger_) return false;
            out.kind = type == SDL_FINGERUP ? K::TouchUp : K::TouchMove;
            if (type == SDL_FINGERUP) fingerDown_ = false;
        }
        out.pt = TouchPoint(f.x, f.y);
        return true;
    }

    SDL_Window* window_ = nullptr;
    ScreenFit fit_;                  // the screen in the window's present size
    std::vector<SDL_Rect> rects_;    // scratch for Present
    std::vector<uint32_t> scratch_;  // for a window whose pixels are not RGB888
    gdi::Size size_{};
    bool fingerDown_ = false;
    SDL_FingerID finger_ = 0;
    void* display_ = nullptr;  // the X connection, when SDL runs on X11
    int displayFd_ = -1;       // its descriptor
    Uint64 lastPumpMs_ = 0;
    Uint64 lastAskMs_ = 0;  // when the connection was last asked whether it has something
    bool sdlQueued_ = true;  // SDL's queue may hold events: it was pumped since last found empty
};

}  // namespace

CreateResult CreateSdl2(const Options& options) {
    auto b = std::make_unique<Sdl2>();
    std::string error = b->Open(options);
    if (!error.empty()) return CreateResult{nullptr, std::move(error)};
    return CreateResult{std::move(b), {}};
}

}  // namespace backend
