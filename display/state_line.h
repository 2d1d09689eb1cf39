// The machine's state line along the bottom of the main window, below the press-again message,
// where the rest of the screen has only background: a coloured box with the state in capitals
// and its detail, large enough to read from a few metres.
#pragma once

#include "acquisition/machine_state.h"
#include "platform/gdi/gdi.h"

// The box, from the screen layout: left of the gauge panel, clear of the press-again area.
gdi::Rect StateLineRect();

// `reservedRight` pixels at the box's right end are left to a control drawn over it.
void DrawStateLine(gdi::DC& dc, const StateLineText& line, int reservedRight = 0);

// The box's fill for a state.
gdi::Color StateLineColor(MachineState state);
