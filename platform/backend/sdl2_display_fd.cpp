// Apart from the backend because the X11 headers define names (Expose, KeyPress...) that the
// backend's own types use.
#include <SDL.h>
#include <SDL_syswm.h>

namespace backend {

// The descriptor of the display connection, or -1 when SDL does not run on X11.
int DisplayConnectionFd(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (SDL_GetWindowWMInfo(window, &wm) == SDL_TRUE && wm.subsystem == SDL_SYSWM_X11) {
        return ConnectionNumber(wm.info.x11.display);
    }
#else
    (void)window;
#endif
    return -1;
}

}  // namespace backend
