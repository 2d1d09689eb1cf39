// The measuring engine's loop: starts the board, then pumps the window's messages, polls the
// board every 10 ms and hands each batch of new samples to the analysis, until measuring ends.
#pragma once

#include <cstdint>

class CWnd;

enum class RunEnd {
    Stopped,       // Close, STOP or OK asked for it; the scan was stopped
    ScanEnded,     // the board reported the scan not running
    NoBoard,       // "Hardware not detected" was cancelled; the window stays open, blank
    Quit,          // WM_QUIT reached the pump: the process is to end with exit code 0
};

// The loop's own state, kept between turns; the main window owns it.
struct RunLoopState {
    int32_t lastCount = 0;
    int32_t oldIndex = 0;
    int32_t newIndex = 0;
    int32_t newSampleCount = 0;
    bool turnWrapped = false;
    bool boardMissing = false;      // the last probe found no board
    uint64_t logHealthSeen = 0;     // the event log's health as the state line last showed it
};

// Runs inside the main window's first paint and returns only when measuring ends. `owner` is
// the main window (dialogs are shown over it).
RunEnd RunAcquisition(CWnd* owner, RunLoopState& loop);

// The full redraw of the loop's turn when a paint was seen.
void RedrawEverything();
