/*
 * Fetches the top left of the root window from the X server and compares it with a surface pixel
 * by pixel, giving up at the first difference.
 */
#include "tests/ui/x_display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace uitest {

bool DisplayShows(const gdi::Surface& want) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0,
                              static_cast<unsigned>(want.Width()),
                              static_cast<unsigned>(want.Height()), AllPlanes, ZPixmap);
    bool same = image != nullptr;
    for (int y = 0; same && y < want.Height(); ++y) {
        for (int x = 0; same && x < want.Width(); ++x) {
            // Only the low 24 bits count from the server's pixel, so the surface's must be zero
            // above them.
            same = (XGetPixel(image, x, y) & 0xFFFFFF) == want.Row(y)[x];
        }
    }
    if (image) XDestroyImage(image);
    XCloseDisplay(display);
    return same;
}

}  // namespace uitest
