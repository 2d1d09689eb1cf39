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

// The measurement under review: its name relative to the current directory and its size when
// it was loaded. The display settings are written only into a file of that size.
struct ReviewedFile {
    std::string fileName;
    int64_t loadedSize = 0;
};


// Overwrites the file's last 24 bytes. False when the file cannot be opened, no longer has its
// loaded size, or the write fails; the file is then left as it was found where possible.
bool WriteReviewDisplaySettings(const ReviewedFile& file, const ChartSettings& values);

// The review window's Setup: the dialog in review mode; on "Save" the record takes the values
// and the measurement file the six display settings; `drawReview` then redraws the review
// window. setup.stp is not written. Returns whether the user saved.
bool RunReviewSetup(CWnd* reviewWindow, const ReviewedFile& file,
                    const std::function<void()>& drawReview);
