// What the program's dialog templates share: "MS Sans Serif" at 14 points.
#pragma once

#include "platform/ui/dialog.h"

inline ui::DialogTemplate Base(int id, const char* caption, int cx, int cy) {
    ui::DialogTemplate t;
    t.id = id;
    t.caption = caption;
    t.cx = cx;
    t.cy = cy;
    t.font = "MS Sans Serif";
    t.pointSize = 14;
    return t;
}
