// How the screen is shown in a window of another size: scaled to fit, its proportions kept, in
// the middle of the window with black bars beside it. Each window pixel shows the nearest
// screen pixel, chosen by the window pixel alone, so that copying only the window pixels of a
// changed screen rectangle gives exactly the picture a copy of the whole screen would.
//
// The window's pixels are written by the processor: no renderer, no texture, no GPU.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/gdi.h"

namespace backend {

class ScreenFit {
public:
    ScreenFit() = default;
    ScreenFit(gdi::Size screen, gdi::Size window);

    gdi::Size Screen() const { return screen_; }
    gdi::Size Window() const { return window_; }
    // Same size: every pixel where it is, and nothing scaled.
    bool Identity() const { return screen_ == window_; }
    // Where the screen lands in the window; the rest of the window is bar.
    gdi::Rect Placed() const { return placed_; }

    // The window pixels that show pixels of `screenRect` (empty when none does).
    gdi::Rect WindowRectOf(const gdi::Rect& screenRect) const;
    // The screen pixel under a window pixel: the one it shows, or beyond the screen's edges
    // over a bar, as far out as the pointer is.
    gdi::Point ScreenPointOf(gdi::Point windowPoint) const;

    // Writes the window pixels of `windowRect`, which lies inside Placed(), from the screen, in
    // the screen's 0x00RRGGBB format: `dst` takes the rectangle's top left pixel and `pitch` is
    // the row length of dst in pixels. Nothing is written for a rectangle outside Placed().
    void Copy(const gdi::Surface& screen, const gdi::Rect& windowRect, uint32_t* dst,
              int pitch) const;

private:
    gdi::Size screen_{};
    gdi::Size window_{};
    gdi::Rect placed_{};
    std::vector<int> sourceColumn_;  // per column of Placed(): the screen column it shows
    std::vector<int> sourceRow_;     // per row of Placed(): the screen row it shows
};

}  // namespace backend
