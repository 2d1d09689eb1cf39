// Apart from the backend because the X11 headers define names (Expose, KeyPress...) that the
// backend's own types use.
#include <SDL.h>
#include <SDL_syswm.h>

namespace backend {

// The X connection under the window, or null when SDL does not run on X11.
void* DisplayConnection(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (SDL_GetWindowWMInfo(window, &wm) == SDL_TRUE && wm.subsystem == SDL_SYSWM_X11) {
        return wm.info.x11.display;
    }
#else
    (void)window;
#endif
    return nullptr;
}

// Its descriptor.
int DisplayConnectionFd(void* display) {
#if defined(SDL_VIDEO_DRIVER_X11)
    return ConnectionNumber(static_cast<Display*>(display));
#else
    (void)display;
    return -1;
#endif
}

// Whether Xlib holds events it has read already: a round trip (a present waits for one) reads
// whatever came before its reply, which the descriptor then no longer shows. No I/O.
bool DisplayHoldsEvents(void* display) {
#if defined(SDL_VIDEO_DRIVER_X11)
    return QLength(static_cast<Display*>(display)) > 0;
#else
    (void)display;
    return false;
#endif
}

}  // namespace backend
