// The real screen: one SDL2 window. On a kiosk it covers the display; on a desktop it is a
// maximised window whose pixels are scaled to fit if the window manager makes it smaller.
//
// A window that shows the screen unscaled (the kiosk, or a window of a given size) gets only
// the changed rectangles: they are copied into the window's own pixels and only they are sent
// to the display. A maximised window goes through a renderer, which scales; it uploads the
// changed rectangles into its texture but redraws the window whole.
#include <SDL.h>
#include <poll.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/backend/backend.h"

namespace backend {

int DisplayConnectionFd(SDL_Window* window);  // sdl2_display_fd.cpp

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
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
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
        // Once the window has its own pixels it can take no renderer, so this is decided once.
        // SDL would back those pixels with a texture and redraw the whole window on each
        // update; the hint keeps them in the display's own shared memory instead.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        direct_ = (flags & SDL_WINDOW_RESIZABLE) == 0 && SDL_GetWindowSurface(window_) != nullptr;
        if (!direct_) {
            if (std::string error = OpenRenderer(); !error.empty()) return error;
        }
        SDL_StartTextInput();
        displayFd_ = DisplayConnectionFd(window_);
        return {};
    }

    std::string_view Name() const override { return "sdl2"; }
    gdi::Size ScreenSize() const override { return size_; }
    bool HasInputSource() const override { return true; }
    bool WantsPresent() const override { return true; }

    void Present(const gdi::Surface& screen, std::span<const gdi::Rect> changed) override {
        pumpAfterPresent_ = true;
        if (direct_) {
            PresentDirect(screen, changed);
            return;
        }
        const int pitch = screen.Width() * static_cast<int>(sizeof(uint32_t));
        for (const gdi::Rect& c : changed) {
            const gdi::Rect r = c.Intersect({0, 0, size_.cx, size_.cy});
            if (r.IsEmpty()) continue;
            const SDL_Rect sr{r.left, r.top, r.Width(), r.Height()};
            SDL_UpdateTexture(texture_, &sr, screen.Row(r.top) + r.left, pitch);
        }
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
    }

    bool PollEvent(InputEvent& out) override {
        SDL_Event e;
        while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
            if (Translate(e, out)) return true;
        }
        if (!PumpDue()) return false;
        SDL_PumpEvents();
        lastPumpMs_ = SDL_GetTicks64();
        pumpAfterPresent_ = false;
        while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
            if (Translate(e, out)) return true;
        }
        return false;
    }

    void WaitEvent(int timeoutMs) override {
        SDL_WaitEventTimeout(nullptr, std::max(0, timeoutMs));
    }

private:
    // The run loop asks for events a few hundred times a second; SDL's pump makes several
    // reads of the display connection each time, which costs more than all the drawing of an
    // idle monitor. So it pumps when the connection has something to read, after a present
    // (whose round trip may have queued events inside Xlib) and, for anything else, at
    // least every 100 ms.
    bool PumpDue() const {
        if (displayFd_ < 0 || pumpAfterPresent_) return true;
        if (SDL_GetTicks64() - lastPumpMs_ >= 100) return true;
        pollfd p{displayFd_, POLLIN, 0};
        return poll(&p, 1, 0) != 0;
    }

    std::string OpenRenderer() {
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) return Failure("cannot create a renderer");
        SDL_RenderSetLogicalSize(renderer_, size_.cx, size_.cy);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                     size_.cx, size_.cy);
        if (!texture_) return Failure("cannot create the screen texture");
        return {};
    }

    // The window's pixels are asked for on every call: a resize replaces them (and reports an
    // expose, after which the whole screen comes).
    void PresentDirect(const gdi::Surface& screen, std::span<const gdi::Rect> changed) {
        SDL_Surface* win = SDL_GetWindowSurface(window_);
        if (!win) return;
        const gdi::Rect bounds{0, 0, std::min(win->w, screen.Width()),
                               std::min(win->h, screen.Height())};
        if (SDL_MUSTLOCK(win) && SDL_LockSurface(win) != 0) return;
        rects_.clear();
        for (const gdi::Rect& c : changed) {
            const gdi::Rect r = c.Intersect(bounds);
            if (r.IsEmpty()) continue;
            CopyRect(screen, *win, r);
            rects_.push_back(SDL_Rect{r.left, r.top, r.Width(), r.Height()});
        }
        if (SDL_MUSTLOCK(win)) SDL_UnlockSurface(win);
        if (!rects_.empty()) {
            SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
        }
    }

    // The screen's pixels are 0x00RRGGBB, which is SDL's RGB888; other window formats convert.
    static void CopyRect(const gdi::Surface& screen, SDL_Surface& win, const gdi::Rect& r) {
        const uint32_t* src = screen.Row(r.top) + r.left;
        const int srcPitch = screen.Width() * static_cast<int>(sizeof(uint32_t));
        const int bpp = win.format->BytesPerPixel;
        auto* dst = static_cast<uint8_t*>(win.pixels) + static_cast<size_t>(r.top) * win.pitch +
                    static_cast<size_t>(r.left) * bpp;
        if (win.format->format != SDL_PIXELFORMAT_RGB888) {
            SDL_ConvertPixels(r.Width(), r.Height(), SDL_PIXELFORMAT_RGB888, src, srcPitch,
                              win.format->format, dst, win.pitch);
            return;
        }
        const size_t bytes = static_cast<size_t>(r.Width()) * sizeof(uint32_t);
        for (int y = 0; y < r.Height(); ++y) {
            std::memcpy(dst + static_cast<size_t>(y) * win.pitch,
                        src + static_cast<size_t>(y) * screen.Width(), bytes);
        }
    }

    std::string Failure(const char* what) {
        return std::string("sdl2 backend: ") + what + ": " + SDL_GetError() +
               " (set OVERTRAVEL_BACKEND=offscreen to run without a display)";
    }

    gdi::Point TouchPoint(float nx, float ny) const {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        float lx = nx * static_cast<float>(w), ly = ny * static_cast<float>(h);
        if (renderer_) {
            SDL_RenderWindowToLogical(renderer_, static_cast<int>(lx), static_cast<int>(ly), &lx,
                                      &ly);
        }
        return {static_cast<int>(std::floor(lx)), static_cast<int>(std::floor(ly))};
    }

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
                out.pt = {e.button.x, e.button.y};
                out.mods = Modifiers(SDL_GetModState());
                return true;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
                out.kind = K::MouseMove;
                out.pt = {e.motion.x, e.motion.y};
                return true;
            case SDL_MOUSEWHEEL:
                if (e.wheel.which == SDL_TOUCH_MOUSEID) return false;
                out.kind = K::Wheel;
                out.wheel = e.wheel.y;
                SDL_GetMouseState(&out.pt.x, &out.pt.y);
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
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    bool direct_ = false;
    std::vector<SDL_Rect> rects_;  // scratch for PresentDirect
    gdi::Size size_{};
    bool fingerDown_ = false;
    SDL_FingerID finger_ = 0;
    int displayFd_ = -1;  // the X connection, when SDL runs on X11
    Uint64 lastPumpMs_ = 0;
    bool pumpAfterPresent_ = true;
};

}  // namespace

CreateResult CreateSdl2(const Options& options) {
    auto b = std::make_unique<Sdl2>();
    std::string error = b->Open(options);
    if (!error.empty()) return CreateResult{nullptr, std::move(error)};
    return CreateResult{std::move(b), {}};
}

}  // namespace backend
