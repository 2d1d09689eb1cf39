// Icons: small images drawn with one transparent key colour. The program registers its icons
// (resource 128, say) at start-up; LoadIcon of an unknown id gives the framework's own picture.
#pragma once

#include <memory>

#include "platform/gdi/gdi.h"

namespace ui {

// Pixels of this colour are left out when an icon is drawn.
inline constexpr gdi::Color kIconTransparent{255, 0, 255};

struct IconImage {
    gdi::Surface pixels;
};

}  // namespace ui

using HICON = const ui::IconImage*;

namespace ui {
// Keeps the image for the rest of the process; a later registration of the id replaces it.
void RegisterIcon(int id, gdi::Surface image);
// The framework's default application icon (32 x 32).
HICON DefaultIcon();
}  // namespace ui

// The registered icon of that id, or the default icon when there is none.
HICON LoadIcon(int id);
// Draws the icon with its top-left corner at (x, y) in the DC's logical coordinates.
void DrawIcon(gdi::DC& dc, int x, int y, HICON icon);
