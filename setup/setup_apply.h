// Opening the Setup dialog and applying what it returns: from the main window (the settings
// record, the live screen and setup.stp) and from the review of a saved measurement (the
// record and the measurement file, not setup.stp).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/gdi/gdi.h"
#include "setup/setup_dialog.h"

// The main window's Setup after its press-again guard: marks the screen for a full redraw,
// shows the dialog and applies it on "Save". `dc` draws on the main window. Returns the
// dialog's result.
INT_PTR RunMainSetup(CWnd* mainWindow, gdi::DC& dc);

// What "Save" changes from the main window, with its effects on the live screen, and the
// write of setup.stp (a failure is told in a message box over `owner`; the values stay).
void ApplyMainSetup(const CSetupDlg& dlg, gdi::DC& dc, CWnd* owner);

// Writes the six display settings into the measurement under review; false when it could not.
using ChartSettingsWriter = std::function<bool(const ChartSettings&)>;

// The review window's Setup: the dialog in review mode; on "Save" the record takes the values
// and `writeToFile` the six display settings when they changed; `drawReview` then redraws the
// review window. setup.stp is not written. Returns whether the user saved.
bool RunReviewSetup(CWnd* reviewWindow, const ChartSettingsWriter& writeToFile,
                    const std::function<void()>& drawReview);
