// The machine's state line along the bottom of the main window, below the press-again message,
// where the rest of the screen has only background: a coloured box with the state in capitals
// and its detail, large enough to read from a few metres.
#pragma once

#include <string>

#include "acquisition/machine_state.h"
#include "platform/gdi/gdi.h"

// The box, from the screen layout: left of the gauge panel, clear of the press-again area.
gdi::Rect StateLineRect();

// What a drawing of the line left on the pixels, for the next update.
struct StateLineShown {
    MachineState state = MachineState::NotMeasuring;
    std::string headline;   // empty when nothing was drawn
    gdi::Rect box;
    int reservedRight = 0;
    int detailX = 0;        // where the detail starts
    gdi::Rect detailText;   // the detail's text, empty when there was none
};

// `reservedRight` pixels at the box's right end are left to a control drawn over it.
StateLineShown DrawStateLine(gdi::DC& dc, const StateLineText& line, int reservedRight = 0);

// The line drawn again over `shown`, what the last drawing left on the same pixels. When only
// the detail changed (a stroke counted), only the detail's text is drawn again: most of the
// box stays as it is, and the screen has far less to compose and present.
StateLineShown UpdateStateLine(gdi::DC& dc, const StateLineShown& shown,
                               const StateLineText& line, int reservedRight = 0);

// The box's fill for a state.
gdi::Color StateLineColor(MachineState state);
