// The reference for the monitor's first paint: a bare SDL window of the same kind (full screen
// with OVERTRAVEL_FULLSCREEN=1, else maximised), filled once and shown through its own pixels.
// Prints the CLOCK_REALTIME nanoseconds when the picture has gone to the display and ends;
// scripts/measure-monitor.sh subtracts the moment it started the program.
#include <SDL.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bare-window: %s\n", SDL_GetError());
        return 1;
    }
    const char* full = std::getenv("OVERTRAVEL_FULLSCREEN");
    const bool kiosk = full && std::strcmp(full, "0") != 0;
    SDL_Rect bounds{0, 0, 0, 0};
    SDL_GetDisplayUsableBounds(0, &bounds);
    const Uint32 flags = SDL_WINDOW_SHOWN | (kiosk ? SDL_WINDOW_FULLSCREEN_DESKTOP
                                                  : SDL_WINDOW_MAXIMIZED | SDL_WINDOW_RESIZABLE);
    SDL_Window* window = SDL_CreateWindow("bare", bounds.x, bounds.y, bounds.w, bounds.h, flags);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!surface) {
        std::fprintf(stderr, "bare-window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 236, 234, 214));
    SDL_UpdateWindowSurface(window);
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    std::printf("%lld\n", static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec);
    std::fflush(stdout);
    std::_Exit(0);
}
