// What the X display shows, read back from the X server, apart from the tests because the X11
// headers define names (None, Expose...) that the window system's own types use.
#pragma once

#include "platform/gdi/gdi.h"

namespace uitest {

// Whether the display's top left, the size of `want`, shows exactly its pixels. False when the
// display cannot be opened or read.
bool DisplayShows(const gdi::Surface& want);

}  // namespace uitest
